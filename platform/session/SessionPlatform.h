#pragma once

#include "SessionDesktop.h"

#include <memory>
#include <string>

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

class QWindow;

// Bringing a window of this program forward where the desktop wants a token for it: on
// Wayland, an xdg-activation token stands for the user's wish (a launcher's start, a click),
// and a window without one may only be marked as wanting attention. Elsewhere these do
// nothing: raising and activating the window is enough there.

// The token that lets the copy of the program already running come forward for this start:
// the one the launcher handed over ($XDG_ACTIVATION_TOKEN), else one asked of the compositor
// (without a surface of its own, which a compositor may honour less). Empty outside Wayland.
std::string ActivationTokenOfThisStart();
// Keeps the token a later copy handed over for the next activation of a window of this
// program (ActivationTokenFor).
void KeepActivationToken(std::string token);
// The token to bring `window` forward with: the one kept, else the one the notification
// area's host handed over with its click, else one of the window itself for the last input it
// received (a compositor may keep only the newest token, so none is asked for while there is
// one). Empty outside Wayland.
std::string ActivationTokenFor(QWindow& window);
// Activates `window` with `token`: at once where the window was on screen before (minimised
// included), else once the compositor first shows it, as it ignores a surface not yet shown.
void ActivateWithToken(QWindow& window, const std::string& token, bool wasOnScreen);
