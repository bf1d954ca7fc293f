#include "X11Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <new>
#include <thread>

namespace {

// How long a window operation waits for the window manager to carry it out.
constexpr auto WindowManagerPatience = std::chrono::seconds(2);
constexpr auto PollStep = std::chrono::milliseconds(10);
// A window that was just maximised needs a moment to paint its new size before the screen
// is copied.
constexpr auto PaintSettleTime = std::chrono::milliseconds(200);

// ICCCM WM_STATE values and EWMH _NET_WM_STATE actions.
constexpr long NormalStateValue = 1;
constexpr long IconicStateValue = 3;
constexpr long NetWmStateAdd = 1;
// Source indication of a pager: window managers honour it without focus-stealing checks.
constexpr long SourcePager = 2;

// Xlib's default handler ends the process on any error, and a window that closes between
// being listed and being acted on gives BadWindow. Errors are ignored; every caller checks
// the result of the request it made instead.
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

struct Rectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

bool IsPaletteVisual(const Visual* visual) {
    return visual->c_class != TrueColor && visual->c_class != DirectColor;
}

} // namespace

struct X11Desktop::Connection {
    explicit Connection(Display* display)
        : display(display), screen(DefaultScreen(display)), root(RootWindow(display, screen)) {
        const char* names[] = {"_NET_SUPPORTING_WM_CHECK",
                               "_NET_CLIENT_LIST",
                               "_NET_WM_NAME",
                               "UTF8_STRING",
                               "WM_STATE",
                               "_NET_WM_STATE",
                               "_NET_WM_STATE_MAXIMIZED_VERT",
                               "_NET_WM_STATE_MAXIMIZED_HORZ",
                               "_NET_WM_STATE_DEMANDS_ATTENTION",
                               "_NET_ACTIVE_WINDOW"};
        Atom atoms[std::size(names)];
        XInternAtoms(display, const_cast<char**>(names), std::size(names), False, atoms);
        supportingWmCheck = atoms[0];
        clientList = atoms[1];
        netWmName = atoms[2];
        utf8String = atoms[3];
        wmState = atoms[4];
        netWmState = atoms[5];
        maximizedVert = atoms[6];
        maximizedHorz = atoms[7];
        demandsAttention = atoms[8];
        activeWindow = atoms[9];
    }
    ~Connection() { XCloseDisplay(display); }

    // Format-32 items of a property, as Xlib hands them out (one long each).
    std::vector<unsigned long> LongProperty(Window window, Atom property, Atom type) const;
    std::string StringProperty(Window window, Atom property, Atom type) const;
    std::string Title(Window window) const;
    bool WindowManagerRuns() const;
    std::vector<WindowHandle> TopLevelWindows() const;
    bool IsTopLevel(WindowHandle window) const;
    Rectangle PrimaryRectangle() const;
    bool Viewable(Window window) const;
    long WmState(Window window) const;
    bool HasNetWmState(Window window, Atom state) const;
    void SendToRoot(Window window, Atom type, long d0, long d1, long d2, long d3) const;
    bool WaitFor(const std::function<bool()>& done) const;

    Display* display;
    int screen;
    Window root;
    Atom supportingWmCheck, clientList, netWmName, utf8String, wmState, netWmState;
    Atom maximizedVert, maximizedHorz, demandsAttention, activeWindow;
};

std::vector<unsigned long> X11Desktop::Connection::LongProperty(Window window, Atom property,
                                                                Atom type) const {
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long bytesAfter = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, window, property, 0, 1L << 20, False, type, &actualType,
                           &actualFormat, &count, &bytesAfter, &data) == Success &&
        data && actualType == type && actualFormat == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return items;
}

std::string X11Desktop::Connection::StringProperty(Window window, Atom property, Atom type) const {
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long bytesAfter = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, property, 0, 1L << 16, False, type, &actualType,
                           &actualFormat, &count, &bytesAfter, &data) == Success &&
        data && actualType == type && actualFormat == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return text;
}

std::string X11Desktop::Connection::Title(Window window) const {
    std::string title = StringProperty(window, netWmName, utf8String);
    if (!title.empty())
        return title;
    XTextProperty name{};
    if (!XGetWMName(display, window, &name) || !name.value)
        return title;
    char** list = nullptr;
    int count = 0;
    // WM_NAME may be Latin-1 or compound text; the conversion gives UTF-8 either way.
    if (Xutf8TextPropertyToTextList(display, &name, &list, &count) >= Success && list) {
        if (count > 0 && list[0])
            title = list[0];
        XFreeStringList(list);
    }
    XFree(name.value);
    return title;
}

bool X11Desktop::Connection::WindowManagerRuns() const {
    // A running EWMH manager names a window of its own that names itself; a stale property
    // left by a manager that died points at a window that no longer exists.
    const auto check = LongProperty(root, supportingWmCheck, XA_WINDOW);
    if (check.empty())
        return false;
    const auto self = LongProperty(check[0], supportingWmCheck, XA_WINDOW);
    return !self.empty() && self[0] == check[0];
}

std::vector<WindowHandle> X11Desktop::Connection::TopLevelWindows() const {
    std::vector<WindowHandle> windows;
    if (WindowManagerRuns()) {
        for (const auto client : LongProperty(root, clientList, XA_WINDOW))
            windows.push_back(client);
        return windows;
    }
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) && children) {
        windows.assign(children, children + count);
        XFree(children);
    }
    // The tree lists the stacking order, which every raise changes; ids give a stable one.
    std::sort(windows.begin(), windows.end());
    return windows;
}

bool X11Desktop::Connection::IsTopLevel(WindowHandle window) const {
    const auto windows = TopLevelWindows();
    return window != 0 && std::find(windows.begin(), windows.end(), window) != windows.end();
}

Rectangle X11Desktop::Connection::PrimaryRectangle() const {
    const Rectangle whole{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase) ||
        !XRRQueryVersion(display, &major, &minor) || (major == 1 && minor < 3))
        return whole;
    const RROutput primary = XRRGetOutputPrimary(display, root);
    if (!primary)
        return whole;
    Rectangle rectangle = whole;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (!resources)
        return whole;
    if (XRROutputInfo* output = XRRGetOutputInfo(display, resources, primary)) {
        if (output->crtc) {
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc)) {
                if (crtc->width > 0 && crtc->height > 0)
                    rectangle = {crtc->x, crtc->y, static_cast<int>(crtc->width),
                                 static_cast<int>(crtc->height)};
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(resources);
    // A display that reaches past the root window is cut to what can be read.
    rectangle.x = std::clamp(rectangle.x, 0, whole.width);
    rectangle.y = std::clamp(rectangle.y, 0, whole.height);
    rectangle.width = std::min(rectangle.width, whole.width - rectangle.x);
    rectangle.height = std::min(rectangle.height, whole.height - rectangle.y);
    return rectangle.width > 0 && rectangle.height > 0 ? rectangle : whole;
}

bool X11Desktop::Connection::Viewable(Window window) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

long X11Desktop::Connection::WmState(Window window) const {
    const auto state = LongProperty(window, wmState, wmState);
    return state.empty() ? 0 : static_cast<long>(state[0]);
}

bool X11Desktop::Connection::HasNetWmState(Window window, Atom state) const {
    const auto states = LongProperty(window, netWmState, XA_ATOM);
    return std::find(states.begin(), states.end(), state) != states.end();
}

void X11Desktop::Connection::SendToRoot(Window window, Atom type, long d0, long d1, long d2,
                                        long d3) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = d0;
    event.xclient.data.l[1] = d1;
    event.xclient.data.l[2] = d2;
    event.xclient.data.l[3] = d3;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

bool X11Desktop::Connection::WaitFor(const std::function<bool()>& done) const {
    const auto deadline = std::chrono::steady_clock::now() + WindowManagerPatience;
    for (;;) {
        XSync(display, False);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(PollStep);
    }
}

std::unique_ptr<X11Desktop> X11Desktop::Open(const char* displayName) {
    PrepareXlib();
    Display* display = XOpenDisplay(displayName);
    if (!display)
        return nullptr;
    return std::unique_ptr<X11Desktop>(new X11Desktop(std::make_unique<Connection>(display)));
}

X11Desktop::X11Desktop(std::unique_ptr<Connection> connection)
    : connection(std::move(connection)) {}

X11Desktop::~X11Desktop() = default;

bool X11Desktop::CopyScreen(ScreenBitmap& copy) {
    Display* display = connection->display;
    const Rectangle area = connection->PrimaryRectangle();
    XImage* image = XGetImage(display, connection->root, area.x, area.y, area.width, area.height,
                              AllPlanes, ZPixmap);
    if (!image)
        return false;
    const Visual* visual = DefaultVisual(display, connection->screen);
    bool copied = true;
    try {
        copy.width = area.width;
        copy.height = area.height;
        copy.paletteIndices = IsPaletteVisual(visual);
        copy.redMask = static_cast<std::uint32_t>(visual->red_mask);
        copy.greenMask = static_cast<std::uint32_t>(visual->green_mask);
        copy.blueMask = static_cast<std::uint32_t>(visual->blue_mask);
        copy.pixels.resize(static_cast<std::size_t>(area.width) * area.height);
        const bool plainWords = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
        auto* pixel = copy.pixels.data();
        for (int y = 0; y < area.height; ++y) {
            const char* row = image->data + static_cast<std::size_t>(y) * image->bytes_per_line;
            if (plainWords) {
                std::memcpy(pixel, row, static_cast<std::size_t>(area.width) * 4);
                pixel += area.width;
                continue;
            }
            for (int x = 0; x < area.width; ++x)
                *pixel++ = static_cast<std::uint32_t>(XGetPixel(image, x, y));
        }
    } catch (const std::bad_alloc&) {
        copied = false;
    }
    XDestroyImage(image);
    return copied;
}

std::vector<PaletteColor> X11Desktop::SystemPalette() {
    Display* display = connection->display;
    const Visual* visual = DefaultVisual(display, connection->screen);
    std::vector<PaletteColor> palette;
    if (!IsPaletteVisual(visual) || visual->map_entries <= 0)
        return palette;
    std::vector<XColor> entries(visual->map_entries);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].pixel = i;
    if (!XQueryColors(display, DefaultColormap(display, connection->screen), entries.data(),
                      static_cast<int>(entries.size())))
        return palette;
    for (const XColor& entry : entries)
        palette.push_back({static_cast<std::uint8_t>(entry.red >> 8),
                           static_cast<std::uint8_t>(entry.green >> 8),
                           static_cast<std::uint8_t>(entry.blue >> 8)});
    return palette;
}

std::vector<WindowHandle> X11Desktop::TopLevelWindows() {
    return connection->TopLevelWindows();
}

void X11Desktop::ShowMaximized(WindowHandle handle) {
    const Connection& c = *connection;
    const Window window = handle;
    // Mapping an iconic window is its way back to the normal state.
    XMapRaised(c.display, window);
    if (c.WindowManagerRuns()) {
        c.SendToRoot(window, c.netWmState, NetWmStateAdd, static_cast<long>(c.maximizedVert),
                     static_cast<long>(c.maximizedHorz), SourcePager);
        c.SendToRoot(window, c.activeWindow, SourcePager, CurrentTime, 0, 0);
        c.WaitFor([&] {
            return c.Viewable(window) && c.WmState(window) == NormalStateValue &&
                   c.HasNetWmState(window, c.maximizedVert) &&
                   c.HasNetWmState(window, c.maximizedHorz);
        });
    } else {
        const Rectangle area = c.PrimaryRectangle();
        XMoveResizeWindow(c.display, window, area.x, area.y, area.width, area.height);
        if (c.WaitFor([&] { return c.Viewable(window); }))
            XSetInputFocus(c.display, window, RevertToParent, CurrentTime);
    }
    XSync(c.display, False);
    std::this_thread::sleep_for(PaintSettleTime);
}

void X11Desktop::Minimize(WindowHandle handle) {
    const Connection& c = *connection;
    const Window window = handle;
    if (c.WindowManagerRuns()) {
        XIconifyWindow(c.display, window, c.screen);
        c.WaitFor([&] { return c.WmState(window) == IconicStateValue; });
    } else {
        // Without a manager there is no icon to go to; out of sight is the nearest.
        XUnmapWindow(c.display, window);
        c.WaitFor([&] { return !c.Viewable(window); });
    }
}

void X11Desktop::Beep(int frequency, int duration) {
    Display* display = connection->display;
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

std::vector<TitledWindow> X11Desktop::TitledTopLevelWindows() {
    std::vector<TitledWindow> titled;
    for (const WindowHandle window : connection->TopLevelWindows()) {
        std::string title = connection->Title(window);
        if (!title.empty())
            titled.push_back({window, std::move(title)});
    }
    return titled;
}

bool X11Desktop::FlashWindow(WindowHandle window) {
    const Connection& c = *connection;
    if (!c.IsTopLevel(window))
        return false;
    if (c.WindowManagerRuns())
        c.SendToRoot(window, c.netWmState, NetWmStateAdd, static_cast<long>(c.demandsAttention), 0,
                     SourcePager);
    XFlush(c.display);
    return true;
}
