#include "X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <iterator>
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

} // namespace

X11Windows::X11Windows(const X11Connection& connection)
    : connection(connection), display(connection.display) {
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

std::vector<unsigned long> X11Windows::LongProperty(Window window, Atom property, Atom type) const {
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
    if (data) {
        XFree(data);
    }
    return items;
}

std::string X11Windows::StringProperty(Window window, Atom property, Atom type) const {
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long bytesAfter = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, property, 0, 1L << 16, False, type, &actualType,
                           &actualFormat, &count, &bytesAfter, &data) == Success &&
        data && actualType == type && actualFormat == 8) {
        text.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) {
        XFree(data);
    }
    return text;
}

std::string X11Windows::Title(Window window) const {
    std::string title = StringProperty(window, netWmName, utf8String);
    if (!title.empty()) {
        return title;
    }
    XTextProperty name{};
    if (!XGetWMName(display, window, &name) || !name.value) {
        return title;
    }
    char** list = nullptr;
    int count = 0;
    // WM_NAME may be Latin-1 or compound text; the conversion gives UTF-8 either way.
    if (Xutf8TextPropertyToTextList(display, &name, &list, &count) >= Success && list) {
        if (count > 0 && list[0]) {
            title = list[0];
        }
        XFreeStringList(list);
    }
    XFree(name.value);
    return title;
}

bool X11Windows::WindowManagerRuns() const {
    // A running EWMH manager names a window of its own that names itself; a stale property
    // left by a manager that died points at a window that no longer exists.
    const auto check = LongProperty(connection.root, supportingWmCheck, XA_WINDOW);
    if (check.empty()) {
        return false;
    }
    const auto self = LongProperty(check[0], supportingWmCheck, XA_WINDOW);
    return !self.empty() && self[0] == check[0];
}

std::vector<WindowHandle> X11Windows::TopLevelWindows() const {
    std::vector<WindowHandle> windows;
    if (WindowManagerRuns()) {
        for (const auto client : LongProperty(connection.root, clientList, XA_WINDOW)) {
            windows.push_back(client);
        }
        return windows;
    }
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, connection.root, &rootReturn, &parent, &children, &count) && children) {
        windows.assign(children, children + count);
        XFree(children);
    }
    // The tree lists the stacking order, which every raise changes; ids give a stable one.
    std::sort(windows.begin(), windows.end());
    return windows;
}

std::vector<TitledWindow> X11Windows::TitledTopLevelWindows() const {
    std::vector<TitledWindow> titled;
    for (const WindowHandle window : TopLevelWindows()) {
        std::string title = Title(window);
        if (!title.empty()) {
            titled.push_back({window, std::move(title)});
        }
    }
    return titled;
}

bool X11Windows::IsTopLevel(WindowHandle window) const {
    const auto windows = TopLevelWindows();
    return window != 0 && std::find(windows.begin(), windows.end(), window) != windows.end();
}

bool X11Windows::Viewable(Window window) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

long X11Windows::WmState(Window window) const {
    const auto state = LongProperty(window, wmState, wmState);
    return state.empty() ? 0 : static_cast<long>(state[0]);
}

bool X11Windows::HasNetWmState(Window window, Atom state) const {
    const auto states = LongProperty(window, netWmState, XA_ATOM);
    return std::find(states.begin(), states.end(), state) != states.end();
}

void X11Windows::SendToRoot(Window window, Atom type, long d0, long d1, long d2, long d3) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = d0;
    event.xclient.data.l[1] = d1;
    event.xclient.data.l[2] = d2;
    event.xclient.data.l[3] = d3;
    XSendEvent(display, connection.root, False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

bool X11Windows::WaitFor(const std::function<bool()>& done) const {
    const auto deadline = std::chrono::steady_clock::now() + WindowManagerPatience;
    for (;;) {
        XSync(display, False);
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(PollStep);
    }
}

void X11Windows::ShowMaximized(WindowHandle handle) const {
    const Window window = handle;
    // Mapping an iconic window is its way back to the normal state.
    XMapRaised(display, window);
    if (WindowManagerRuns()) {
        SendToRoot(window, netWmState, NetWmStateAdd, static_cast<long>(maximizedVert),
                   static_cast<long>(maximizedHorz), SourcePager);
        SendToRoot(window, activeWindow, SourcePager, CurrentTime, 0, 0);
        WaitFor([&] {
            return Viewable(window) && WmState(window) == NormalStateValue &&
                   HasNetWmState(window, maximizedVert) && HasNetWmState(window, maximizedHorz);
        });
    } else {
        const X11Area area = connection.PrimaryArea();
        XMoveResizeWindow(display, window, area.x, area.y, area.width, area.height);
        if (WaitFor([&] { return Viewable(window); })) {
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
        }
    }
    XSync(display, False);
    std::this_thread::sleep_for(PaintSettleTime);
}

void X11Windows::Minimize(WindowHandle handle) const {
    const Window window = handle;
    if (WindowManagerRuns()) {
        XIconifyWindow(display, window, connection.screen);
        WaitFor([&] { return WmState(window) == IconicStateValue; });
    } else {
        // Without a manager there is no icon to go to; out of sight is the nearest.
        XUnmapWindow(display, window);
        WaitFor([&] { return !Viewable(window); });
    }
}

bool X11Windows::FlashWindow(WindowHandle window) const {
    if (!IsTopLevel(window)) {
        return false;
    }
    if (WindowManagerRuns()) {
        SendToRoot(window, netWmState, NetWmStateAdd, static_cast<long>(demandsAttention), 0,
                   SourcePager);
    }
    XFlush(display);
    return true;
}
