#include "WaylandToplevels.h"

#include "WaylandToplevelsConnection.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <wayland-client.h>

namespace {

constexpr auto StatePatience = std::chrono::milliseconds(2000);
constexpr auto MinimizePatience = std::chrono::milliseconds(500);
// The compositor reports the new state at once; the window's program then needs a moment to
// paint its new size before the screen is copied.
constexpr auto PaintSettleTime = std::chrono::milliseconds(200);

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
    return connection->Sync() && connection->CanActivate();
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
    WaylandToplevel* toplevel = connection->Find(handle);
    if (toplevel == nullptr) {
        return false;
    }
    const WaylandToplevel* active = connection->Active();
    connection->restoreActive = active != nullptr && active != toplevel ? active->handle : 0;
    toplevel->SetMinimized(false);
    toplevel->SetMaximized();
    if (connection->CanActivate()) {
        toplevel->Activate(connection->seat);
    }
    connection->WaitFor(handle, StatePatience, [](const WaylandToplevel& shown) {
        return shown.Has(WaylandToplevel::Activated) && shown.Has(WaylandToplevel::Maximized);
    });
    toplevel = connection->Find(handle);
    if (toplevel == nullptr) {
        return false;
    }
    if (toplevel->Has(WaylandToplevel::Maximized) || !toplevel->CanFullscreen()) {
        return true;
    }
    // A tiling compositor shares the screen among its windows and keeps no maximised state:
    // only full screen gives the chosen window the whole picture.
    toplevel->SetFullscreen(true);
    toplevel->madeFullscreen = true;
    connection->WaitFor(handle, StatePatience, [](const WaylandToplevel& shown) {
        return shown.Has(WaylandToplevel::Fullscreen);
    });
    return true;
}

void WaylandToplevels::Minimize(WindowHandle handle) {
    const std::lock_guard lock(mutex);
    if (!connection->Sync()) {
        return;
    }
    WaylandToplevel* toplevel = connection->Find(handle);
    if (toplevel == nullptr) {
        return;
    }
    if (toplevel->madeFullscreen) {
        toplevel->SetFullscreen(false);
        toplevel->madeFullscreen = false;
    }
    toplevel->SetMinimized(true);
    connection->WaitFor(handle, MinimizePatience, [](const WaylandToplevel& hidden) {
        return hidden.Has(WaylandToplevel::Minimized) && !hidden.Has(WaylandToplevel::Fullscreen);
    });
    RestoreActive(handle);
}

void WaylandToplevels::RestoreActive(WindowHandle minimized) {
    const WindowHandle previous = std::exchange(connection->restoreActive, 0);
    WaylandToplevel* toplevel = connection->Find(previous);
    if (toplevel == nullptr || previous == minimized || toplevel->Has(WaylandToplevel::Minimized) ||
        !connection->CanActivate()) {
        return;
    }
    toplevel->Activate(connection->seat);
    connection->WaitFor(previous, MinimizePatience, [](const WaylandToplevel& shown) {
        return shown.Has(WaylandToplevel::Activated);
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
