#pragma once

#include "PublishIconSurface.h"

#include <QEvent>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QMenu;
class DesktopSession;
class QSystemTrayIcon;

// The notification message of the icon, sent to its owner window (the user message 88).
inline constexpr QEvent::Type TrayNotifyEventType = static_cast<QEvent::Type>(QEvent::User + 88);
// A command chosen from a menu, sent to the menu's owner window.
inline constexpr QEvent::Type CommandEventType = static_cast<QEvent::Type>(QEvent::User + 0x111);

// Mouse messages that the icon reports.
inline constexpr unsigned MouseLeftButtonDoubleClick = 0x203;
inline constexpr unsigned MouseRightButtonDown = 0x204;

// What the main dialog puts up.
inline constexpr unsigned TrayIconId = 69;
inline constexpr const char* TrayTip = "Vellicor for Korvane";
// The longest tip the icon is added with, in characters.
inline constexpr int MaxTrayTipLength = 63;
// The longest tip of the publishing state: the freshness with the next capture time runs
// past the tip the icon is added with.
inline constexpr int MaxPublishTipLength = 127;

// A mouse message on an icon, with the identifier the icon was added with. The owner passes
// both to CTrayIcon::HandleNotify.
class TrayNotifyEvent : public QEvent {
public:
    TrayNotifyEvent(unsigned identifier, unsigned mouseMessage)
        : QEvent(TrayNotifyEventType), identifier(identifier), mouseMessage(mouseMessage) {}

    unsigned identifier;
    unsigned mouseMessage;
};

// A menu command for its owner window.
class CommandEvent : public QEvent {
public:
    explicit CommandEvent(int command) : QEvent(CommandEventType), command(command) {}

    int command;
};

// The icon of the main dialog in the notification area, with the menu it shows. Mouse
// messages reach the owner as TrayNotifyEvent, menu choices as CommandEvent; both are posted,
// so that the owner may remove the icon while handling them. `session` tells what kind of
// notification area the desktop has.
class CTrayIcon : public PublishIconSurface {
public:
    explicit CTrayIcon(DesktopSession& session);
    virtual ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Puts icon resource `iconResourceId` with `tip` (cut to 63 characters) up in the
    // notification area for `owner`. Non-zero when the desktop has a notification area and
    // the icon is shown.
    int AddIcon(QWidget* owner, int iconResourceId, const QString& tip, unsigned identifier);
    // Loads menu resource `menuResourceId` as the icon's menu; false when there is none.
    bool AttachMenu(int menuResourceId);
    // Takes the icon down, if it is up, and destroys the menu; true when a menu was destroyed.
    bool RemoveIcon();
    // A right button press shows the menu at the cursor; a left double-click chooses "Open".
    void HandleNotify(unsigned identifier, unsigned mouseMessage);
    // Called each time before the menu shows, so that its items follow the owner's state.
    void OnMenuShowing(std::function<void()> update) { menuShowing = std::move(update); }
    // The item of `command` shown or hidden, enabled or not.
    void SetMenuItem(int command, bool visible, bool enabled);
    // The icon's own picture from now on.
    void SetPicture(int iconResourceId);

    // While the icon is up: how the publishing goes (the tip cut to 127 characters). The
    // warning picture stands in for the picture the icon was added with.
    void SetTip(const QString& tip) override;
    void SetWarningPicture(bool warning) override;
    void ShowMessage(const QString& title, const QString& text) override;

private:
    // What the icon was added with (its identifier is iconId); kept whether or not the
    // notification area took it.
    struct NotifyIconData {
        QPointer<QWidget> owner;
        QIcon icon;
        QString tip;
    };

    QMenu* FirstSubMenu() const;
    static bool FocusLeavesAHiddenWindow();
    void BringOwnerToForeground() const;
    void PostToOwner(QEvent* event) const;

    DesktopSession& session;
    std::unique_ptr<QMenu> menu;
    int iconAdded = 0;
    NotifyIconData notifyData;
    unsigned iconId = 0;
    std::unique_ptr<QSystemTrayIcon> shellIcon;
    std::function<void()> menuShowing;
    QPoint menuPosition;                   // where the menu last opened
    bool reopenOnLateDeactivation = false; // it opened while the focus was still leaving
};
