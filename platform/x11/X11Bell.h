#pragma once

class X11Connection;

// The keyboard bell of an X display.
class X11Bell {
public:
    explicit X11Bell(const X11Connection& connection) : connection(connection) {}

    // The bell at that pitch and duration; the bell's previous pitch and duration are set
    // back right after.
    void Beep(int frequency, int duration) const;

private:
    const X11Connection& connection;
};
