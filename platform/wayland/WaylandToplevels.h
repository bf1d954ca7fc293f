#pragma once

#include "WindowHandle.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A rectangle in the compositor's layout, in logical pixels.
struct OutputRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The compositor's toplevel windows and outputs, through one Wayland connection of its own
// that the whole process shares: a window's handle must mean the same window to the window
// selection (user-interface thread) and to the export routine (worker thread), and Wayland
// gives a toplevel no name outside the connection that saw it. Handles are numbered from 1 in
// the order the compositor announced the windows and never reused. Every call takes the
// connection's lock and first reads what the compositor has sent since.
class WaylandToplevels {
public:
    struct Window {
        WindowHandle handle = 0;
        std::string title;
    };

    // The shared instance, connected to $WAYLAND_DISPLAY at its first use and kept for the
    // process; null while no compositor answers there. Once its compositor is gone it lists
    // no windows and acts on none.
    static WaylandToplevels* Shared();
    ~WaylandToplevels();
    WaylandToplevels(const WaylandToplevels&) = delete;
    WaylandToplevels& operator=(const WaylandToplevels&) = delete;

    // False when the compositor lets no client list and raise the windows of others.
    bool CanActivateWindows();
    // Every toplevel window, titled or not, oldest first.
    std::vector<Window> Windows();
    // Brings the window up activated and maximised (full screen where the compositor keeps
    // no maximised state) and waits, bounded, until the compositor reports it so.
    void ShowMaximized(WindowHandle handle);
    // Takes back the full screen of ShowMaximized and minimises the window, bounded as well;
    // a compositor without minimised windows leaves it where it is. The window that was
    // active before ShowMaximized is then active again.
    void Minimize(WindowHandle handle);
    // The output a screen copy keeps, and the rectangle of the whole layout; false when the
    // compositor announced no output.
    bool PrimaryOutput(OutputRect& primary, OutputRect& layout);

    // The compositor's objects behind the lock; opaque outside the implementation.
    struct Connection;

private:
    // ShowMaximized's requests, under the lock; false when the window is gone.
    bool BringUp(WindowHandle handle);
    // Minimize's last step, under the lock.
    void RestoreActive(WindowHandle minimized);

    explicit WaylandToplevels(std::unique_ptr<Connection> connection);

    std::mutex mutex;
    std::unique_ptr<Connection> connection;
};
