#pragma once

#include "DialogPlacement.h"
#include "PublishIndicator.h"
#include "TrayIcon.h"

#include <QObject>
#include <functional>

class QWidget;

// Where a minimised main window goes: behind an icon in the notification area, or onto the
// taskbar where there is none, while a box waits for an answer, or while the automatic start
// is still under way. Also keeps the framed window inside the screen once it is shown (see
// DialogPlacement). The window forwards its show, expose, state change and move to it.
class TrayState : public QObject {
public:
    // What the last minimise of the window led to.
    enum class Minimise {
        None,          // none seen yet
        BoxKeptInView, // a box was open: both came back
        Restored,      // the window manager's, before the window was on screen: undone
        Held,          // the automatic start minimised it: it stays on the taskbar
        OnTaskbar,     // no notification area: it stays on the taskbar
        InTray,        // hidden behind the icon until Open
    };

    // `holdMinimise` tells whether a minimise is to leave the window on the taskbar (the
    // automatic start is under way); `routineIdle` picks the icon's picture; `session` has the
    // notification area.
    TrayState(QWidget& window, DesktopSession& session, std::function<bool()> holdMinimise,
              std::function<bool()> routineIdle);

    // The window shown by the program (not the window manager giving it back).
    void Shown();
    // The window's surface exposed; true the first time after Shown, when the window is on
    // screen at last.
    bool ExposedAfterShow();
    // The window's minimised state may have changed; `spontaneous` when the window manager
    // says so.
    void WindowStateChanged(bool spontaneous);
    // A modal box of the program minimised, or minimised with the window.
    void KeepBoxInView(QWidget& box);
    // Open from the icon: the window back, the icon taken down.
    void Open();
    // The window moved, as the window manager framing it does.
    void Moved() { placement.Moved(); }
    // A mouse message of the icon.
    void Notify(const TrayNotifyEvent& notify);
    // Called each time before the icon's menu shows, to set its items.
    void OnMenuShowing(std::function<void(CTrayIcon&)> update) { menuShowing = std::move(update); }
    // The icon's picture after a run was started, or told to stop (`running` false).
    void RunStateChanged(bool running);
    // Called each time a minimise hides the window behind the icon.
    void OnHiddenInTray(std::function<void()> hidden) { hiddenInTray = std::move(hidden); }
    // A desktop notification from the icon, while it is up.
    void ShowMessage(const QString& title, const QString& text) {
        trayIcon.ShowMessage(title, text);
    }

    bool InTray() const { return inTray; }
    Minimise LastMinimise() const { return lastMinimise; }
    // The tip, picture and notifications of the icon while the window sits behind it.
    CPublishIndicator& Indicator() { return publishIndicator; }

private:
    // A fresh minimise by the user or the program.
    void Minimised();
    void HideInTray();

    QWidget& window;
    std::function<bool()> holdMinimise;
    std::function<bool()> routineIdle;
    std::function<void()> hiddenInTray;
    std::function<void(CTrayIcon&)> menuShowing;
    CTrayIcon trayIcon;
    CPublishIndicator publishIndicator{[this] { return inTray; }};
    DialogPlacement placement{window};
    Minimise lastMinimise = Minimise::None;
    bool minimised = false;
    bool inTray = false;                  // hidden behind the notification-area icon until Open
    bool showNotificationPending = false; // shown, not yet on screen
};
