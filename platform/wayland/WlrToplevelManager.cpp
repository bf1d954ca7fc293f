#include "WlrToplevelManager.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

class WlrToplevel final : public WaylandToplevel {
public:
    WlrToplevel(zwlr_foreign_toplevel_handle_v1* proxy, WaylandToplevelSink& sink)
        : proxy(proxy), sink(sink) {
        zwlr_foreign_toplevel_handle_v1_add_listener(proxy, &listener, this);
    }
    ~WlrToplevel() override { zwlr_foreign_toplevel_handle_v1_destroy(proxy); }

    void Activate(wl_seat* seat) override { zwlr_foreign_toplevel_handle_v1_activate(proxy, seat); }
    void SetMinimized(bool minimized) override {
        if (minimized) {
            zwlr_foreign_toplevel_handle_v1_set_minimized(proxy);
        } else {
            zwlr_foreign_toplevel_handle_v1_unset_minimized(proxy);
        }
    }
    void SetMaximized() override { zwlr_foreign_toplevel_handle_v1_set_maximized(proxy); }
    bool CanFullscreen() const override {
        return zwlr_foreign_toplevel_handle_v1_get_version(proxy) >=
               ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_SET_FULLSCREEN_SINCE_VERSION;
    }
    void SetFullscreen(bool fullscreen) override {
        if (fullscreen) {
            zwlr_foreign_toplevel_handle_v1_set_fullscreen(proxy, nullptr);
        } else {
            zwlr_foreign_toplevel_handle_v1_unset_fullscreen(proxy);
        }
    }

private:
    static WlrToplevel& Of(void* data) { return *static_cast<WlrToplevel*>(data); }

    static void OnTitle(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
        Of(data).pendingTitle = title;
    }
    static void OnState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
        static constexpr std::pair<std::uint32_t, State> Known[] = {
            {ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED, Activated},
            {ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED, Maximized},
            {ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED, Minimized},
            {ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN, Fullscreen}};
        const auto* first = static_cast<const std::uint32_t*>(states->data);
        const auto* last = first + states->size / sizeof(std::uint32_t);
        unsigned& pending = Of(data).pendingStates;
        pending = 0;
        for (const auto& [state, flag] : Known) {
            if (std::find(first, last, state) != last) {
                pending |= flag;
            }
        }
    }
    // The protocol sends a window's changes in one batch that `done` ends.
    static void OnDone(void* data, zwlr_foreign_toplevel_handle_v1*) {
        WlrToplevel& window = Of(data);
        window.title = window.pendingTitle;
        window.states = window.pendingStates;
        window.complete = true;
    }
    static void OnClosed(void* data, zwlr_foreign_toplevel_handle_v1*) {
        Of(data).sink.Closed(&Of(data));
    }
    static void OnAppId(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
    static void OnOutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void OnOutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void OnParent(void*, zwlr_foreign_toplevel_handle_v1*,
                         zwlr_foreign_toplevel_handle_v1*) {}

    zwlr_foreign_toplevel_handle_v1* proxy;
    WaylandToplevelSink& sink;
    std::string pendingTitle;
    unsigned pendingStates = 0;

    static constexpr zwlr_foreign_toplevel_handle_v1_listener listener = {
        OnTitle, OnAppId, OnOutputEnter, OnOutputLeave, OnState, OnDone, OnClosed, OnParent};
};

} // namespace

const zwlr_foreign_toplevel_manager_v1_listener WlrToplevelManager::listener = {
    [](void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* window) {
        WaylandToplevelSink& sink = static_cast<WlrToplevelManager*>(data)->sink;
        sink.Announced(std::make_unique<WlrToplevel>(window, sink));
    },
    [](void* data, zwlr_foreign_toplevel_manager_v1*) {
        static_cast<WlrToplevelManager*>(data)->sink.ManagerFinished();
    }};

std::unique_ptr<WaylandWindowManager>
WlrToplevelManager::Bind(wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version, WaylandToplevelSink& sink) {
    if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0) {
        return nullptr;
    }
    auto* proxy = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
                         std::min<std::uint32_t>(version, 3)));
    return std::unique_ptr<WaylandWindowManager>(new WlrToplevelManager(proxy, sink));
}

WlrToplevelManager::WlrToplevelManager(zwlr_foreign_toplevel_manager_v1* proxy,
                                       WaylandToplevelSink& sink)
    : proxy(proxy), sink(sink) {
    zwlr_foreign_toplevel_manager_v1_add_listener(proxy, &listener, this);
}

WlrToplevelManager::~WlrToplevelManager() {
    zwlr_foreign_toplevel_manager_v1_destroy(proxy);
}
