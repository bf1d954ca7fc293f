#include "X11Bell.h"

#include "X11Connection.h"

void X11Bell::Beep(int frequency, int duration) const {
    Display* display = connection.display;
    XKeyboardState previous{};
    XGetKeyboardControl(display, &previous);
    XKeyboardControl bell{};
    bell.bell_pitch = frequency;
    bell.bell_duration = duration;
    XChangeKeyboardControl(display, KBBellPitch | KBBellDuration, &bell);
    XBell(display, 0);
    // The server sounds the bell as it handles the request, so the old values can go back
    // right after it.
    bell.bell_pitch = static_cast<int>(previous.bell_pitch);
    bell.bell_duration = static_cast<int>(previous.bell_duration);
    XChangeKeyboardControl(display, KBBellPitch | KBBellDuration, &bell);
    XSync(display, False);
}
