#include "WaylandToplevels.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <wayland-client.h>

namespace {

constexpr auto StatePatience = std::chrono::milliseconds(2000);
constexpr auto MinimizePatience = std::chrono::milliseconds(500);
constexpr auto PollStep = std::chrono::milliseconds(20);
// The compositor reports the new state at once; the window's program then needs a moment to
// paint its new size before the screen is copied.
constexpr auto PaintSettleTime = std::chrono::milliseconds(200);

bool Has(const std::vector<std::uint32_t>& states, std::uint32_t state) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

} // namespace

struct WaylandToplevels::Connection {
    struct Toplevel {
        Connection* owner = nullptr;
        zwlr_foreign_toplevel_handle_v1* proxy = nullptr;
        WindowHandle handle = 0;
        std::string title;
        std::string pendingTitle;
        std::vector<std::uint32_t> states;
        std::vector<std::uint32_t> pendingStates;
        bool closed = false;
        bool madeFullscreen = false; // by ShowMaximized, for Minimize to take back
    };
    struct Output {
        std::uint32_t name = 0;
        wl_output* proxy = nullptr;
        zxdg_output_v1* logical = nullptr;
        OutputRect rect;   // from the xdg output when there is one
        int modeWidth = 0; // the current mode, in physical pixels
        int modeHeight = 0;
        int scale = 1;
        bool hasLogicalPosition = false;
        bool hasLogicalSize = false;
    };

    ~Connection() {
        for (auto& toplevel : toplevels) {
            zwlr_foreign_toplevel_handle_v1_destroy(toplevel->proxy);
        }
        for (auto& output : outputs) {
            if (output->logical) {
                zxdg_output_v1_destroy(output->logical);
            }
            wl_output_destroy(output->proxy);
        }
        if (outputManager) {
            zxdg_output_manager_v1_destroy(outputManager);
        }
        if (manager) {
            zwlr_foreign_toplevel_manager_v1_destroy(manager);
        }
        if (seat) {
            wl_seat_destroy(seat);
        }
        if (registry) {
            wl_registry_destroy(registry);
        }
        wl_display_disconnect(display);
    }

    // Reads everything the compositor sent up to now; false once the connection is lost.
    bool Sync() {
        if (!broken && wl_display_roundtrip(display) < 0) {
            broken = true;
        }
        return !broken;
    }

    Toplevel* Find(WindowHandle handle) {
        for (auto& toplevel : toplevels) {
            if (toplevel->handle == handle && !toplevel->closed) {
                return toplevel.get();
            }
        }
        return nullptr;
    }

    // Polls the compositor until `done` holds for the window, or `patience` has passed.
    template <typename Predicate>
    void WaitFor(WindowHandle handle, std::chrono::milliseconds patience, Predicate done) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (Sync()) {
            const Toplevel* toplevel = Find(handle);
            if (toplevel == nullptr || done(*toplevel) ||
                std::chrono::steady_clock::now() >= deadline) {
                return;
            }
            std::this_thread::sleep_for(PollStep);
        }
    }

    void AskForLogicalOutput(Output& output) {
        if (outputManager && !output.logical) {
            output.logical = zxdg_output_manager_v1_get_xdg_output(outputManager, output.proxy);
            zxdg_output_v1_add_listener(output.logical, &logicalOutputListener, &output);
        }
    }

    static OutputRect RectOf(const Output& output) {
        OutputRect rect = output.rect;
        const int scale = std::max(output.scale, 1);
        if (!output.hasLogicalSize) {
            rect.width = output.modeWidth / scale;
            rect.height = output.modeHeight / scale;
        }
        return rect;
    }

    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager = nullptr;
    wl_seat* seat = nullptr;
    zxdg_output_manager_v1* outputManager = nullptr;
    std::vector<std::unique_ptr<Toplevel>> toplevels; // in the order announced
    std::vector<std::unique_ptr<Output>> outputs;     // in the order announced
    WindowHandle nextHandle = 1;
    bool broken = false;

    static const wl_registry_listener registryListener;
    static const zwlr_foreign_toplevel_manager_v1_listener managerListener;
    static const zwlr_foreign_toplevel_handle_v1_listener toplevelListener;
    static const wl_output_listener outputListener;
    static const zxdg_output_v1_listener logicalOutputListener;
};

namespace {

using Connection = WaylandToplevels::Connection;
using Toplevel = Connection::Toplevel;
using Output = Connection::Output;

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    auto* connection = static_cast<Connection*>(data);
    if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0 &&
        !connection->manager) {
        connection->manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
                             std::min<std::uint32_t>(version, 3)));
        zwlr_foreign_toplevel_manager_v1_add_listener(connection->manager,
                                                      &Connection::managerListener, connection);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !connection->seat) {
        connection->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 &&
               !connection->outputManager) {
        connection->outputManager = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface,
                             std::min<std::uint32_t>(version, 2)));
        for (auto& output : connection->outputs) {
            connection->AskForLogicalOutput(*output);
        }
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto output = std::make_unique<Output>();
        output->name = name;
        output->proxy = static_cast<wl_output*>(wl_registry_bind(
            registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 2)));
        wl_output_add_listener(output->proxy, &Connection::outputListener, output.get());
        connection->AskForLogicalOutput(*output);
        connection->outputs.push_back(std::move(output));
    }
}

void OnGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto& outputs = static_cast<Connection*>(data)->outputs;
    for (auto at = outputs.begin(); at != outputs.end(); ++at) {
        if ((*at)->name == name) {
            if ((*at)->logical) {
                zxdg_output_v1_destroy((*at)->logical);
            }
            wl_output_destroy((*at)->proxy);
            outputs.erase(at);
            return;
        }
    }
}

void OnToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                zwlr_foreign_toplevel_handle_v1* proxy) {
    auto* connection = static_cast<Connection*>(data);
    auto toplevel = std::make_unique<Toplevel>();
    toplevel->owner = connection;
    toplevel->proxy = proxy;
    toplevel->handle = connection->nextHandle++;
    zwlr_foreign_toplevel_handle_v1_add_listener(proxy, &Connection::toplevelListener,
                                                 toplevel.get());
    connection->toplevels.push_back(std::move(toplevel));
}

void OnManagerFinished(void* data, zwlr_foreign_toplevel_manager_v1*) {
    auto* connection = static_cast<Connection*>(data);
    zwlr_foreign_toplevel_manager_v1_destroy(connection->manager);
    connection->manager = nullptr;
}

void OnTitle(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
    static_cast<Toplevel*>(data)->pendingTitle = title;
}

void OnAppId(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
void OnOutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void OnOutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void OnParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

void OnState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
    auto* toplevel = static_cast<Toplevel*>(data);
    const auto* first = static_cast<const std::uint32_t*>(states->data);
    toplevel->pendingStates.assign(first, first + states->size / sizeof(std::uint32_t));
}

void OnDone(void* data, zwlr_foreign_toplevel_handle_v1*) {
    auto* toplevel = static_cast<Toplevel*>(data);
    toplevel->title = toplevel->pendingTitle;
    toplevel->states = toplevel->pendingStates;
}

void OnClosed(void* data, zwlr_foreign_toplevel_handle_v1*) {
    auto* toplevel = static_cast<Toplevel*>(data);
    auto& toplevels = toplevel->owner->toplevels;
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel->proxy);
    toplevels.erase(std::find_if(toplevels.begin(), toplevels.end(), [toplevel](const auto& entry) {
        return entry.get() == toplevel;
    }));
}

void OnOutputGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t,
                      std::int32_t, std::int32_t, const char*, const char*, std::int32_t) {
    auto* output = static_cast<Output*>(data);
    if (!output->hasLogicalPosition) {
        output->rect.x = x;
        output->rect.y = y;
    }
}

void OnOutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                  std::int32_t height, std::int32_t) {
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        auto* output = static_cast<Output*>(data);
        output->modeWidth = width;
        output->modeHeight = height;
    }
}

void OnOutputDone(void*, wl_output*) {}

void OnOutputScale(void* data, wl_output*, std::int32_t factor) {
    static_cast<Output*>(data)->scale = factor;
}

void OnOutputName(void*, wl_output*, const char*) {}
void OnOutputDescription(void*, wl_output*, const char*) {}

void OnLogicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
    auto* output = static_cast<Output*>(data);
    output->rect.x = x;
    output->rect.y = y;
    output->hasLogicalPosition = true;
}

void OnLogicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
    auto* output = static_cast<Output*>(data);
    output->rect.width = width;
    output->rect.height = height;
    output->hasLogicalSize = true;
}

void OnLogicalDone(void*, zxdg_output_v1*) {}
void OnLogicalName(void*, zxdg_output_v1*, const char*) {}
void OnLogicalDescription(void*, zxdg_output_v1*, const char*) {}

} // namespace

const wl_registry_listener Connection::registryListener = {OnGlobal, OnGlobalRemove};
const zwlr_foreign_toplevel_manager_v1_listener Connection::managerListener = {OnToplevel,
                                                                               OnManagerFinished};
const zwlr_foreign_toplevel_handle_v1_listener Connection::toplevelListener = {
    OnTitle, OnAppId, OnOutputEnter, OnOutputLeave, OnState, OnDone, OnClosed, OnParent};
const wl_output_listener Connection::outputListener = {
    OnOutputGeometry, OnOutputMode, OnOutputDone, OnOutputScale, OnOutputName, OnOutputDescription};
const zxdg_output_v1_listener Connection::logicalOutputListener = {
    OnLogicalPosition, OnLogicalSize, OnLogicalDone, OnLogicalName, OnLogicalDescription};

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
