#pragma once

#include "SessionDesktop.h"

#include <mutex>

// The session this program runs in, X11 or Wayland, as its environment tells. The
// notification area's kind is asked of the session bus once: a synchronous call that each
// minimise would otherwise make again.
class SystemSession final : public DesktopSession {
public:
    std::unique_ptr<SessionDesktop> OpenSessionDesktop(const DesktopRun* run = nullptr) override;
    bool SessionCanActivateWindows() override;
    bool NotificationAreaIsStatusNotifierHost() override;

private:
    std::once_flag hostAsked;
    bool statusNotifierHost = false;
};
