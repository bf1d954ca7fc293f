#include "X11Connection.h"

#include <X11/extensions/Xrandr.h>
#include <algorithm>
#include <mutex>

namespace {

// Xlib's default handler ends the process on any error.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

void PrepareXlib() {
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(IgnoreXError);
    });
}

} // namespace

std::unique_ptr<X11Connection> X11Connection::Open(const char* displayName) {
    PrepareXlib();
    Display* display = XOpenDisplay(displayName);
    if (!display) {
        return nullptr;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(display));
}

X11Connection::X11Connection(Display* display)
    : display(display), screen(DefaultScreen(display)), root(RootWindow(display, screen)) {}

X11Connection::~X11Connection() {
    XCloseDisplay(display);
}

X11Area X11Connection::PrimaryArea() const {
    const X11Area whole{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase) ||
        !XRRQueryVersion(display, &major, &minor) || (major == 1 && minor < 3)) {
        return whole;
    }
    const RROutput primary = XRRGetOutputPrimary(display, root);
    if (!primary) {
        return whole;
    }
    X11Area area = whole;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (!resources) {
        return whole;
    }
    if (XRROutputInfo* output = XRRGetOutputInfo(display, resources, primary)) {
        if (output->crtc) {
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc)) {
                if (crtc->width > 0 && crtc->height > 0) {
                    area = {crtc->x, crtc->y, static_cast<int>(crtc->width),
                            static_cast<int>(crtc->height)};
                }
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(resources);
    // A display that reaches past the root window is cut to what can be read.
    area.x = std::clamp(area.x, 0, whole.width);
    area.y = std::clamp(area.y, 0, whole.height);
    area.width = std::min(area.width, whole.width - area.x);
    area.height = std::min(area.height, whole.height - area.y);
    return area.width > 0 && area.height > 0 ? area : whole;
}
