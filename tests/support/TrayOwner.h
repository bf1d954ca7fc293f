#pragma once

#include "SystemSession.h"
#include "TrayIcon.h"

#include <QEvent>
#include <QWidget>
#include <vector>

// An owner window for a CTrayIcon in this session, wired as the main dialog wires its own: icon
// notifications go back to the icon, commands are recorded.
class TrayOwner : public QWidget {
public:
    SystemSession session;
    CTrayIcon trayIcon{session};
    std::vector<int> commands;

protected:
    bool event(QEvent* event) override {
        if (event->type() == TrayNotifyEventType) {
            const auto* notify = static_cast<TrayNotifyEvent*>(event);
            trayIcon.HandleNotify(notify->identifier, notify->mouseMessage);
            return true;
        }
        if (event->type() == CommandEventType) {
            commands.push_back(static_cast<CommandEvent*>(event)->command);
            return true;
        }
        return QWidget::event(event);
    }
};
