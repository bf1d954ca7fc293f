#pragma once

#include "SessionDesktop.h"

#include <functional>
#include <memory>
#include <vector>

// A session whose answers the test sets: the desktop `open` makes (none when empty), whether a
// chosen window can be brought to the front, and the notification area's kind. Records the
// runs desktops were opened for (null for a desktop opened outside a run).
class FakeDesktopSession : public DesktopSession {
public:
    std::unique_ptr<SessionDesktop> OpenSessionDesktop(const DesktopRun* run = nullptr) override {
        openedFor.push_back(run);
        return open ? open() : nullptr;
    }
    bool SessionCanActivateWindows() override { return canActivateWindows; }
    bool NotificationAreaIsStatusNotifierHost() override { return statusNotifierHost; }

    std::function<std::unique_ptr<SessionDesktop>()> open;
    bool canActivateWindows = true;
    bool statusNotifierHost = false;
    std::vector<const DesktopRun*> openedFor;
};
