/*
 * Chooses the desktop from the environment afresh at each opening, but keeps the notification
 * area's answer for the object's life.
 */
#include "SystemSession.h"

#include "SessionChoice.h"

std::unique_ptr<SessionDesktop> SystemSession::OpenSessionDesktop(const DesktopRun* run) {
    return IsWaylandSession() ? OpenWaylandSessionDesktop(run) : OpenX11SessionDesktop();
}

bool SystemSession::SessionCanActivateWindows() {
    const std::unique_ptr<SessionDesktop> desktop = OpenSessionDesktop();
    return desktop && desktop->CanActivateWindows();
}

bool SystemSession::NotificationAreaIsStatusNotifierHost() {
    // Threads arriving during the first call wait here, so the flag is written before they read
    // it.
    std::call_once(hostAsked, [this] { statusNotifierHost = StatusNotifierWatcherRuns(); });
    return statusNotifierHost;
}
