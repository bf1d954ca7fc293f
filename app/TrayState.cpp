#include "TrayState.h"

#include "Icons.h"
#include "Menus.h"
#include "SessionPlatform.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

TrayState::TrayState(QWidget& window, DesktopSession& session, std::function<bool()> holdMinimise,
                     std::function<bool()> routineIdle)
    : window(window), holdMinimise(std::move(holdMinimise)), routineIdle(std::move(routineIdle)),
      trayIcon(session) {}

void TrayState::Shown() {
    // The automatic start waits until the window is on screen: a window minimised while the
    // window manager is still putting it up comes back restored and is then minimised anew,
    // which would look like a second minimise.
    showNotificationPending = true;
    placement.Shown();
}

bool TrayState::ExposedAfterShow() {
    if (!showNotificationPending) {
        return false;
    }
    showNotificationPending = false;
    placement.Exposed();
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
    trayIcon.OnMenuShowing([this] {
        if (menuShowing) {
            menuShowing(trayIcon);
        }
    });
    publishIndicator.Attach(trayIcon);
    lastMinimise = Minimise::InTray;
    HideInTray();
    if (hiddenInTray) {
        hiddenInTray();
    }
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
    const bool wasOnScreen = window.isVisible();
    window.showNormal();
    window.raise();
    // On Wayland a window comes forward only with a token (a later copy's, the icon host's or
    // one of its own); elsewhere there is none, and activating the window does it.
    QWindow* shown = window.windowHandle();
    const std::string token = shown != nullptr ? ActivationTokenFor(*shown) : std::string();
    if (token.empty()) {
        window.activateWindow();
    } else {
        ActivateWithToken(*shown, token, wasOnScreen);
    }
    publishIndicator.Detach();
    trayIcon.RemoveIcon();
}

void TrayState::RunStateChanged(bool running) {
    trayIcon.SetPicture(running ? IconApplication : IconIdle);
}

void TrayState::Notify(const TrayNotifyEvent& notify) {
    trayIcon.HandleNotify(notify.identifier, notify.mouseMessage);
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
