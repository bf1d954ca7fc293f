#pragma once

#include "X11Connection.h"
#include "X11Desktop.h"

#include <functional>
#include <string>
#include <vector>

// The top-level windows of an X display and what is done to them. With a window manager they
// are its client windows (_NET_CLIENT_LIST, oldest first), and the manager is asked to show,
// minimise or flash them; without one they are the root's children, handled directly.
class X11Windows {
public:
    explicit X11Windows(const X11Connection& connection);

    std::vector<WindowHandle> TopLevelWindows() const;
    std::vector<TitledWindow> TitledTopLevelWindows() const;
    void ShowMaximized(WindowHandle handle) const;
    void Minimize(WindowHandle handle) const;
    bool FlashWindow(WindowHandle window) const;

private:
    // Format-32 items of a property, as Xlib hands them out (one long each).
    std::vector<unsigned long> LongProperty(Window window, Atom property, Atom type) const;
    std::string StringProperty(Window window, Atom property, Atom type) const;
    std::string Title(Window window) const;
    bool WindowManagerRuns() const;
    bool IsTopLevel(WindowHandle window) const;
    bool Viewable(Window window) const;
    long WmState(Window window) const;
    bool HasNetWmState(Window window, Atom state) const;
    void SendToRoot(Window window, Atom type, long d0, long d1, long d2, long d3) const;
    // Polls `done` until it holds or the window manager's patience runs out.
    bool WaitFor(const std::function<bool()>& done) const;

    const X11Connection& connection;
    Display* const display;
    Atom supportingWmCheck, clientList, netWmName, utf8String, wmState, netWmState;
    Atom maximizedVert, maximizedHorz, demandsAttention, activeWindow;
};
