#pragma once

#include "Desktop.h"
#include "X11Desktop.h"

#include <memory>
#include <vector>

struct ExportJob;

// The desktop of the session the program runs in, X11 or Wayland, with what the window
// selection needs beyond the own capture's Desktop.
class SessionDesktop : public Desktop {
public:
    // The top-level windows with a non-empty title, in the order of TopLevelWindows.
    virtual std::vector<TitledWindow> TitledTopLevelWindows() = 0;
    // Draws the user's attention to a top-level window; false when it is none, or when the
    // desktop offers no way to.
    virtual bool FlashWindow(WindowHandle window) = 0;
    // False where the desktop lets no program bring another program's window to the front:
    // the own capture can then only take the whole screen.
    virtual bool CanActivateWindows() = 0;
};

// A Wayland session: $WAYLAND_DISPLAY set, or $XDG_SESSION_TYPE "wayland".
bool IsWaylandSession();

// The desktop of this session, for one thread: the Wayland one in a Wayland session, else the
// X display's; null when there is none. `job`, when given, is the run on whose worker thread
// the desktop is used: a screen copy that has to wait for the desktop's answer ends at the
// run's Stop, and a refused or unanswered one is a line in the run's status log.
std::unique_ptr<SessionDesktop> OpenSessionDesktop(const ExportJob* job = nullptr);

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

// The message of a Start that is to activate the chosen window where the desktop cannot.
inline constexpr const char* NoWindowActivationText =
    "This desktop does not let programs bring another window to the front. Vellicor will "
    "capture the whole screen.";

// Whether this session's desktop lets the program bring a chosen window to the front (an X
// display always does; a Wayland compositor only with a foreign-toplevel manager).
bool SessionCanActivateWindows();

// Whether the notification area is a StatusNotifierItem host (a watcher runs on the session
// bus), as on Wayland desktops and KDE: Qt then shows the icon through it, the host draws the
// icon's menu, and a click on the icon is one "activate" with no double-click.
bool NotificationAreaIsStatusNotifierHost();

// Called before the application object is made: in a Wayland session the program runs as a
// native Wayland client (xcb where Qt's wayland platform is missing), unless the user chose a
// platform with QT_QPA_PLATFORM.
void PrepareSessionPlatform();
