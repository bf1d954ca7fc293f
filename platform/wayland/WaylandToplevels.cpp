#include "WaylandToplevels.h"

#include "WaylandToplevelsConnection.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <wayland-client.h>

namespace {

constexpr auto StatePatience = std::chrono::milliseconds(2000);
constexpr auto MinimizePatience = std::chrono::milliseconds(500);
// The compositor reports the new state at once; the window's program then needs a moment to
// paint its new size before the screen is copied.
constexpr auto PaintSettleTime = std::chrono::milliseconds(200);

bool Has(const std::vector<std::uint32_t>& states, std::uint32_t state) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

} // namespace

WaylandToplevels* WaylandToplevels::Shared() {
    // Connected once and kept for the whole process, never destroyed: a handle stays valid
    // only on the connection that announced its window, and a worker that the program does
    // not wait for at its end may still be using it. A connection that could not be made is
    // tried again at the next use.
    static std::mutex creation;
    static WaylandToplevels* shared = nullptr;
    const std::lock_guard lock(creation);
    if (shared != nullptr) {
        return shared;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    auto connection = std::make_unique<Connection>();
    connection->display = display;
    connection->registry = wl_display_get_registry(display);
    wl_registry_add_listener(connection->registry, &Connection::registryListener, connection.get());
    // The globals, then what binding them announced (windows, outputs), then the logical
    // outputs asked for in answer.
    for (int i = 0; i < 3; ++i) {
        if (!connection->Sync()) {
            return nullptr;
        }
    }
    shared = new WaylandToplevels(std::move(connection));
    return shared;
}

WaylandToplevels::WaylandToplevels(std::unique_ptr<Connection> connection)
    : connection(std::move(connection)) {}

WaylandToplevels::~WaylandToplevels() = default;

bool WaylandToplevels::CanActivateWindows() {
    const std::lock_guard lock(mutex);
    return connection->Sync() && connection->manager != nullptr && connection->seat != nullptr;
}

std::vector<WaylandToplevels::Window> WaylandToplevels::Windows() {
    const std::lock_guard lock(mutex);
    std::vector<Window> windows;
    if (!connection->Sync()) {
        return windows;
    }
    for (const auto& toplevel : connection->toplevels) {
        windows.push_back({toplevel->handle, toplevel->title});
    }
    return windows;
}

void WaylandToplevels::ShowMaximized(WindowHandle handle) {
    if (BringUp(handle)) {
        std::this_thread::sleep_for(PaintSettleTime);
    }
}

bool WaylandToplevels::BringUp(WindowHandle handle) {
    const std::lock_guard lock(mutex);
    if (!connection->Sync()) {
        return false;
    }
    Connection::Toplevel* toplevel = connection->Find(handle);
    if (toplevel == nullptr) {
        return false;
    }
    zwlr_foreign_toplevel_handle_v1_unset_minimized(toplevel->proxy);
    zwlr_foreign_toplevel_handle_v1_set_maximized(toplevel->proxy);
    if (connection->seat) {
        zwlr_foreign_toplevel_handle_v1_activate(toplevel->proxy, connection->seat);
    }
    connection->WaitFor(handle, StatePatience, [](const Connection::Toplevel& shown) {
        return Has(shown.states, ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) &&
               Has(shown.states, ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED);
    });
    toplevel = connection->Find(handle);
    if (toplevel == nullptr) {
        return false;
    }
    if (Has(toplevel->states, ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED) ||
        zwlr_foreign_toplevel_handle_v1_get_version(toplevel->proxy) <
            ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_SET_FULLSCREEN_SINCE_VERSION) {
        return true;
    }
    // A tiling compositor shares the screen among its windows and keeps no maximised state:
    // only full screen gives the chosen window the whole picture.
    zwlr_foreign_toplevel_handle_v1_set_fullscreen(toplevel->proxy, nullptr);
    toplevel->madeFullscreen = true;
    connection->WaitFor(handle, StatePatience, [](const Connection::Toplevel& shown) {
        return Has(shown.states, ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN);
    });
    return true;
}

void WaylandToplevels::Minimize(WindowHandle handle) {
    const std::lock_guard lock(mutex);
    if (!connection->Sync()) {
        return;
    }
    Connection::Toplevel* toplevel = connection->Find(handle);
    if (toplevel == nullptr) {
        return;
    }
    if (toplevel->madeFullscreen) {
        zwlr_foreign_toplevel_handle_v1_unset_fullscreen(toplevel->proxy);
        toplevel->madeFullscreen = false;
    }
    zwlr_foreign_toplevel_handle_v1_set_minimized(toplevel->proxy);
    connection->WaitFor(handle, MinimizePatience, [](const Connection::Toplevel& hidden) {
        return Has(hidden.states, ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED) &&
               !Has(hidden.states, ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN);
    });
}

bool WaylandToplevels::PrimaryOutput(OutputRect& primary, OutputRect& layout) {
    const std::lock_guard lock(mutex);
    // An output plugged in since the last look is announced first, then its properties, then
    // its logical rectangle.
    for (int i = 0; i < 3; ++i) {
        if (!connection->Sync()) {
            return false;
        }
    }
    if (connection->outputs.empty()) {
        return false;
    }
    // Wayland knows no primary output: the one at the layout's origin stands for it, else the
    // first announced.
    primary = Connection::RectOf(*connection->outputs.front());
    bool first = true;
    for (const auto& output : connection->outputs) {
        const OutputRect rect = Connection::RectOf(*output);
        if (rect.x == 0 && rect.y == 0) {
            primary = rect;
        }
        if (first) {
            layout = rect;
            first = false;
            continue;
        }
        const int right = std::max(layout.x + layout.width, rect.x + rect.width);
        const int bottom = std::max(layout.y + layout.height, rect.y + rect.height);
        layout.x = std::min(layout.x, rect.x);
        layout.y = std::min(layout.y, rect.y);
        layout.width = right - layout.x;
        layout.height = bottom - layout.y;
    }
    return true;
}
