#pragma once

#include "WindowHandle.h"

#include <cstdint>
#include <memory>
#include <string>

struct wl_seat;

// One toplevel window of another client, as the compositor's window-management protocol
// shows it: what WaylandToplevels reads of it and asks of it, whichever protocol that is.
class WaylandToplevel {
public:
    enum State : unsigned {
        Activated = 1u << 0,
        Maximized = 1u << 1,
        Minimized = 1u << 2,
        Fullscreen = 1u << 3,
    };

    virtual ~WaylandToplevel() = default;

    virtual void Activate(wl_seat* seat) = 0;
    virtual void SetMinimized(bool minimized) = 0;
    virtual void SetMaximized() = 0;
    // False where the compositor gives this window no full screen.
    virtual bool CanFullscreen() const = 0;
    virtual void SetFullscreen(bool fullscreen) = 0;

    bool Has(State state) const { return (states & state) != 0; }

    WindowHandle handle = 0; // given by the connection when the window is announced
    std::string title;
    unsigned states = 0;         // of State
    bool complete = false;       // the compositor has told the window's whole state once
    bool madeFullscreen = false; // by ShowMaximized, for Minimize to take back
};

// Where a window-management protocol puts what it learns of the compositor's windows.
class WaylandToplevelSink {
public:
    virtual void Announced(std::unique_ptr<WaylandToplevel> window) = 0;
    // `window` is destroyed in the call.
    virtual void Closed(WaylandToplevel* window) = 0;
    // The compositor withdrew the protocol; the manager is destroyed in the call.
    virtual void ManagerFinished() = 0;

protected:
    ~WaylandToplevelSink() = default;
};
