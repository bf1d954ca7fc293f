#pragma once

#include "Desktop.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A top-level window that has a title.
struct TitledWindow {
    WindowHandle handle = 0;
    std::string title; // UTF-8
};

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

// The export run a desktop serves on the run's worker thread.
struct DesktopRun {
    // True once the run is to stop: a screen copy that waits for the desktop's answer ends.
    std::function<bool()> stopRequested;
    // Tells the run's status log why a screen copy was not had.
    std::function<void(std::string_view line)> report;
    // Tells the run's status log, and the user where the dialog is hidden, that a screen copy
    // waits for the user: the desktop asks whether the program may take screenshots.
    std::function<void(std::string_view line)> notice;
};

// The message of a Start that is to activate the chosen window where the desktop cannot.
inline constexpr const char* NoWindowActivationText =
    "This desktop does not let programs bring another window to the front. Vellicor will "
    "capture the whole screen.";

// The session's desktop services, which the program's composition hands to what needs them
// (platform/session serves the session the program runs in).
class DesktopSession {
public:
    virtual ~DesktopSession() = default;

    // The desktop of this session, for one thread: the Wayland one in a Wayland session, else
    // the X display's; null when there is none. `run`, when given, is the run on whose worker
    // thread the desktop is used: a screen copy that has to wait for the desktop's answer
    // ends at the run's stop, and a refused or unanswered one is reported to it.
    virtual std::unique_ptr<SessionDesktop> OpenSessionDesktop(const DesktopRun* run = nullptr) = 0;
    // Whether this session's desktop lets the program bring a chosen window to the front (an
    // X display always does; a Wayland compositor only with a foreign-toplevel manager).
    virtual bool SessionCanActivateWindows() = 0;
    // Whether the notification area is a StatusNotifierItem host (a watcher runs on the
    // session bus), as on Wayland desktops and KDE: Qt then shows the icon through it, the
    // host draws the icon's menu, and a click on the icon is one "activate" with no
    // double-click.
    virtual bool NotificationAreaIsStatusNotifierHost() = 0;
};
