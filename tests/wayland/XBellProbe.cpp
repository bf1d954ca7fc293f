#include "XBellProbe.h"

#include "WaylandTestSupport.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

bool RingsXBell(const std::function<void()>& ring, int pitch, int duration) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    int event = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    bool rang = false;
    if (XkbQueryExtension(display, nullptr, &event, &error, &major, &minor)) {
        XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
        XSync(display, False);
        ring();
        rang = WaitUntil([&] {
            while (XPending(display) > 0) {
                XEvent next;
                XNextEvent(display, &next);
                const auto& xkb = reinterpret_cast<const XkbEvent&>(next);
                if (next.type == event && xkb.any.xkb_type == XkbBellNotify) {
                    return xkb.bell.pitch == pitch && xkb.bell.duration == duration;
                }
            }
            return false;
        });
    }
    XCloseDisplay(display);
    return rang;
}
