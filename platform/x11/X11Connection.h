#pragma once

#include <X11/Xlib.h>
#include <memory>

// A rectangle of the root window, in pixels.
struct X11Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// One connection to an X display, shared by the screen copy, the window operations and the
// bell of one desktop. Xlib is prepared for threads once, and its errors are ignored: a
// window that closes between being listed and being acted on gives BadWindow, so every caller
// checks the result of the request it made instead.
class X11Connection {
public:
    // Connects to the display `displayName`, or to $DISPLAY when it is null; null when no
    // display can be opened.
    static std::unique_ptr<X11Connection> Open(const char* displayName);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // What the primary monitor shows (XRandR), cut to the root window; the whole root window
    // without XRandR 1.3 or a primary monitor.
    X11Area PrimaryArea() const;

    Display* const display;
    const int screen;
    const Window root;

private:
    explicit X11Connection(Display* display);
};
