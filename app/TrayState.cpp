#include "TrayState.h"

#include "Icons.h"
#include "Menus.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>

namespace {

// How often, and how many times, placement looks again for the window manager's frame.
constexpr std::chrono::milliseconds PlacementRetryInterval{50};
constexpr int PlacementRetries = 40;

} // namespace

TrayState::TrayState(QWidget& window, DesktopSession& session, std::function<bool()> holdMinimise,
                     std::function<bool()> routineIdle)
    : window(window), holdMinimise(std::move(holdMinimise)), routineIdle(std::move(routineIdle)),
      trayIcon(session) {}

void TrayState::Shown() {
    // The automatic start waits until the window is on screen: a window minimised while the
    // window manager is still putting it up comes back restored and is then minimised anew,
    // which would look like a second minimise.
    showNotificationPending = true;
    placementPending = true;
    placementRetries = PlacementRetries;
}

bool TrayState::ExposedAfterShow() {
    if (!showNotificationPending) {
        return false;
    }
    showNotificationPending = false;
    QMetaObject::invokeMethod(this, &TrayState::KeepOnScreen, Qt::QueuedConnection);
    return true;
}

void TrayState::WindowStateChanged(bool spontaneous) {
    const bool nowMinimised = (window.windowState() & Qt::WindowMinimized) != 0;
    // A hidden window is not minimised by anyone; the window manager may still report the
    // minimise that came before the hiding.
    const bool justMinimised = nowMinimised && !minimised && window.isVisible();
    minimised = nowMinimised;
    if (!justMinimised) {
        return;
    }
    if (QWidget* box = QApplication::activeModalWidget(); box != nullptr && box != &window) {
        lastMinimise = Minimise::BoxKeptInView;
        KeepBoxInView(*box);
        return;
    }
    if (spontaneous && showNotificationPending) {
        // Not the user: the window manager put the window back up minimised, as it was when
        // it hid itself. Open means the restored window.
        lastMinimise = Minimise::Restored;
        QMetaObject::invokeMethod(&window, &QWidget::showNormal, Qt::QueuedConnection);
        return;
    }
    Minimised();
}

void TrayState::Minimised() {
    if (holdMinimise()) {
        lastMinimise = Minimise::Held;
        return;
    }
    const int icon = routineIdle() ? IconIdle : IconApplication;
    // Without a notification area a hidden window could never be brought back: it stays
    // minimised on the taskbar.
    if (trayIcon.AddIcon(&window, icon, QString::fromUtf8(TrayTip), TrayIconId) == 0) {
        lastMinimise = Minimise::OnTaskbar;
        return;
    }
    trayIcon.AttachMenu(MenuTray);
    publishIndicator.Attach(trayIcon);
    lastMinimise = Minimise::InTray;
    HideInTray();
}

void TrayState::HideInTray() {
    // Hidden once the minimising is over: a window is shown again at its end.
    inTray = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (inTray) {
                window.hide();
            }
        },
        Qt::QueuedConnection);
}

void TrayState::Open() {
    inTray = false;
    window.showNormal();
    window.raise();
    window.activateWindow();
    publishIndicator.Detach();
    trayIcon.RemoveIcon();
}

void TrayState::Notify(const TrayNotifyEvent& notify) {
    trayIcon.HandleNotify(notify.identifier, notify.mouseMessage);
}

void TrayState::KeepOnScreen() {
    // Centred before the window manager framed it, the window does not know its title bar
    // yet: on a small screen, or a large scale factor, that bar can end up above the screen.
    // The frame is known once the window manager has put it around the window, which may be
    // after the window is first on screen: until then every move looks again, and so does a
    // short retry (a frame that never comes, as without a window manager, ends it).
    const QScreen* display = window.screen();
    const QRect frame = window.frameGeometry();
    if (!placementPending || display == nullptr || !window.isVisible() || window.isMinimized()) {
        return;
    }
    if (frame == window.geometry()) {
        if (placementRetries > 0) {
            --placementRetries;
            QTimer::singleShot(PlacementRetryInterval, this, &TrayState::KeepOnScreen);
        }
        return;
    }
    placementPending = false;
    const QRect area = display->availableGeometry();
    // Where the whole frame cannot fit, its top-left corner stays on the screen.
    const QPoint inside(
        std::max(area.left(), std::min(frame.left(), area.left() + area.width() - frame.width())),
        std::max(area.top(), std::min(frame.top(), area.top() + area.height() - frame.height())));
    if (inside != frame.topLeft()) {
        window.move(inside);
    }
}

void TrayState::KeepBoxInView(QWidget& box) {
    // A box waits for an answer and blocks every other window of the program, the icon in the
    // notification area included: minimised with the window (the window manager takes a
    // box's owner along), it could never be answered. Both come back instead.
    QMetaObject::invokeMethod(
        this,
        [this, box = QPointer<QWidget>(&box)] {
            if (!inTray && window.isMinimized()) {
                window.showNormal();
            }
            if (box && box->isMinimized()) {
                box->showNormal();
            }
            if (box) {
                box->raise();
                box->activateWindow();
            }
        },
        Qt::QueuedConnection);
}
