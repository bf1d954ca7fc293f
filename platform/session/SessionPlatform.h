#pragma once

#include "SessionDesktop.h"

#include <memory>

// A Wayland session: $WAYLAND_DISPLAY set, or $XDG_SESSION_TYPE "wayland".
bool IsWaylandSession();

// Made by a program without a Qt application object (vellicor-bench) on its main thread,
// before it opens a desktop for another thread: a Wayland desktop's answers (the screenshot
// portal's) reach that thread only through one. Does nothing where there is one already.
class SessionEventSupport {
public:
    SessionEventSupport();
    ~SessionEventSupport();
    SessionEventSupport(const SessionEventSupport&) = delete;
    SessionEventSupport& operator=(const SessionEventSupport&) = delete;

private:
    struct Application;
    std::unique_ptr<Application> application;
};

// Called before the application object is made: in a Wayland session the program runs as a
// native Wayland client (xcb where Qt's wayland platform is missing), unless the user chose a
// platform with QT_QPA_PLATFORM.
void PrepareSessionPlatform();
