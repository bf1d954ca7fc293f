#include "TrayIcon.h"

#include "Icons.h"
#include "Menus.h"
#include "SessionDesktop.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace {

// The tip, cut to `limit` characters (whole characters, not UTF-16 halves).
QString CutTip(const QString& tip, int limit = MaxTrayTipLength) {
    QString cut;
    int characters = 0;
    for (qsizetype i = 0; i < tip.size() && characters < limit; ++characters) {
        const qsizetype length = tip.at(i).isHighSurrogate() && i + 1 < tip.size() ? 2 : 1;
        cut += tip.mid(i, length);
        i += length;
    }
    return cut;
}

// Where a menu of `size` opens for a click at `cursor` on the icon at `icon`: as a context
// menu opens, its corner at the cursor, turned to the left or upwards where the screen ends,
// and then moved off the icon, below it or, where there is no room, above it. A second click
// on the icon then lands on the icon, never on an item.
QPoint MenuPosition(QSize size, QPoint cursor, const QRect& icon, const QRect& screen) {
    auto place = [](int at, int length, int first, int end) {
        if (at + length > end) {
            at -= length;
        }
        return std::clamp(at, first, std::max(first, end - length));
    };
    const int screenEnd = screen.y() + screen.height();
    QPoint position(place(cursor.x(), size.width(), screen.x(), screen.x() + screen.width()),
                    place(cursor.y(), size.height(), screen.y(), screenEnd));
    if (QRect(position, size).intersects(icon)) {
        const int below = icon.y() + icon.height();
        position.setY(below + size.height() <= screenEnd ? below : icon.y() - size.height());
    }
    return position;
}

} // namespace

CTrayIcon::CTrayIcon(DesktopSession& session) : session(session) {}

CTrayIcon::~CTrayIcon() {
    RemoveIcon();
}

int CTrayIcon::AddIcon(QWidget* owner, int iconResourceId, const QString& tip,
                       unsigned identifier) {
    notifyData.owner = owner;
    notifyData.icon = LoadIconResource(iconResourceId);
    notifyData.tip = CutTip(tip);
    iconId = identifier;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return 0;
    }
    shellIcon = std::make_unique<QSystemTrayIcon>(notifyData.icon);
    shellIcon->setToolTip(notifyData.tip);
    const bool hostActivates = session.NotificationAreaIsStatusNotifierHost();
    // Posted like the window system's own notification, so that whatever the owner does in
    // answer (taking the icon down included) happens outside the icon's signal.
    QObject::connect(shellIcon.get(), &QSystemTrayIcon::activated,
                     [this, hostActivates](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Context) {
                             PostToOwner(new TrayNotifyEvent(iconId, MouseRightButtonDown));
                         } else if (reason == QSystemTrayIcon::DoubleClick ||
                                    (reason == QSystemTrayIcon::Trigger && hostActivates)) {
                             PostToOwner(new TrayNotifyEvent(iconId, MouseLeftButtonDoubleClick));
                         }
                     });
    shellIcon->show();
    iconAdded = 1;
    return 1;
}

bool CTrayIcon::AttachMenu(int menuResourceId) {
    const MenuResource* resource = FindMenuResource(menuResourceId);
    if (resource == nullptr) {
        return false;
    }
    menu = std::make_unique<QMenu>();
    QMenu* popup = menu->addMenu(QString::fromUtf8(resource->popupText));
    for (const MenuItemResource& item : resource->items) {
        const int command = item.command;
        QAction* action = popup->addAction(QString::fromUtf8(item.text));
        action->setData(command);
        // Posted: the owner may destroy this menu while handling the command.
        QObject::connect(action, &QAction::triggered,
                         [this, command] { PostToOwner(new CommandEvent(command)); });
    }
    QObject::connect(popup, &QMenu::aboutToShow, [this] {
        if (menuShowing) {
            menuShowing();
        }
    });
    QObject::connect(popup, &QMenu::aboutToHide, [this, popup] {
        // Closed by the late notice of the lost focus, not by the user: open again, once the
        // closing is over.
        if (std::exchange(reopenOnLateDeactivation, false) &&
            QGuiApplication::applicationState() != Qt::ApplicationActive) {
            QMetaObject::invokeMethod(
                popup, [this, popup] { popup->popup(menuPosition); }, Qt::QueuedConnection);
        }
    });
    // A StatusNotifierItem host shows the menu itself, "Open" first as the default item.
    if (shellIcon && session.NotificationAreaIsStatusNotifierHost()) {
        popup->setDefaultAction(popup->actions().value(0));
        shellIcon->setContextMenu(popup);
    }
    return true;
}

bool CTrayIcon::RemoveIcon() {
    if (iconAdded != 0) {
        shellIcon->hide();
        shellIcon.reset();
        iconAdded = 0;
    }
    if (!menu) {
        return false;
    }
    menu.reset();
    return true;
}

void CTrayIcon::HandleNotify(unsigned identifier, unsigned mouseMessage) {
    if (identifier != iconId) {
        return;
    }
    if (mouseMessage == MouseRightButtonDown) {
        QMenu* popup = FirstSubMenu();
        if (popup == nullptr) {
            return;
        }
        popup->setDefaultAction(popup->actions().value(0));
        // Its items as they will show: they decide its size, and with it where it opens.
        if (menuShowing) {
            menuShowing();
        }
        BringOwnerToForeground();
        const QPoint cursor = QCursor::pos();
        const QScreen* screen = QGuiApplication::screenAt(cursor);
        const QRect icon = shellIcon ? shellIcon->geometry() : QRect();
        menuPosition = screen == nullptr
                           ? cursor
                           : MenuPosition(popup->sizeHint(), cursor, icon, screen->geometry());
        reopenOnLateDeactivation = FocusLeavesAHiddenWindow();
        popup->popup(menuPosition);
    } else if (mouseMessage == MouseLeftButtonDoubleClick) {
        BringOwnerToForeground();
        QMenu* popup = FirstSubMenu();
        if (popup == nullptr || popup->actions().isEmpty() || !notifyData.owner) {
            return;
        }
        const int command = popup->actions().first()->data().toInt();
        CommandEvent event(command);
        QCoreApplication::sendEvent(notifyData.owner, &event);
    }
}

void CTrayIcon::SetMenuItem(int command, bool visible, bool enabled) {
    QMenu* popup = FirstSubMenu();
    if (popup == nullptr) {
        return;
    }
    for (QAction* action : popup->actions()) {
        if (action->data().toInt() == command) {
            action->setVisible(visible);
            action->setEnabled(enabled);
        }
    }
}

void CTrayIcon::SetPicture(int iconResourceId) {
    notifyData.icon = LoadIconResource(iconResourceId);
    if (iconAdded != 0) {
        shellIcon->setIcon(notifyData.icon);
    }
}

void CTrayIcon::SetTip(const QString& tip) {
    notifyData.tip = CutTip(tip, MaxPublishTipLength);
    if (iconAdded != 0) {
        shellIcon->setToolTip(notifyData.tip);
    }
}

void CTrayIcon::SetWarningPicture(bool warning) {
    if (iconAdded != 0) {
        shellIcon->setIcon(warning ? LoadIconResource(IconWarning) : notifyData.icon);
    }
}

void CTrayIcon::ShowMessage(const QString& title, const QString& text) {
    if (iconAdded != 0) {
        shellIcon->showMessage(title, text, shellIcon->icon());
    }
}

QMenu* CTrayIcon::FirstSubMenu() const {
    if (!menu) {
        return nullptr;
    }
    for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr) {
            return action->menu();
        }
    }
    return nullptr;
}

bool CTrayIcon::FocusLeavesAHiddenWindow() {
    // The owner hid into the notification area a moment ago and had the focus: the window
    // system's notice that the program lost it is on its way (on a busy machine it takes its
    // time), and when it comes, the application closes every menu it has open.
    const QWindow* focus = QGuiApplication::focusWindow();
    return focus != nullptr && !focus->isVisible() &&
           QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void CTrayIcon::BringOwnerToForeground() const {
    // A hidden owner (the usual case: the dialog sits in the notification area) cannot come
    // forward; the menu then simply belongs to no window.
    if (notifyData.owner && notifyData.owner->isVisible()) {
        notifyData.owner->raise();
        notifyData.owner->activateWindow();
    }
}

void CTrayIcon::PostToOwner(QEvent* event) const {
    if (notifyData.owner) {
        QCoreApplication::postEvent(notifyData.owner, event);
    } else {
        delete event;
    }
}
