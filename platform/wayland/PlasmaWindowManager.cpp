/*
 * Speaks KDE Plasma's window management protocol and turns its events into the common window
 * interface. Bind makes the manager, whose listener wraps each newly named window in a
 * PlasmaWindow and hands it to the sink. From then on the window's own listener fills in its title
 * and states, marks it complete after the initial state, and tells the sink when it is unmapped.
 * Requests go the other way, as changes to single state bits.
 */
#include "PlasmaWindowManager.h"

#include "plasma-window-management-client-protocol.h"

#include <algorithm>
#include <cstring>

namespace {

// The newest version whose events the listeners below take.
constexpr std::uint32_t KnownVersion = 16;

// Owns its proxy and gives its own address to the listener as data, so it must stay at that
// address for as long as the proxy lives.
class PlasmaWindow final : public WaylandToplevel {
public:
    PlasmaWindow(org_kde_plasma_window* proxy, WaylandToplevelSink& sink)
        : proxy(proxy), sink(sink) {
        org_kde_plasma_window_add_listener(proxy, &listener, this);
    }
    ~PlasmaWindow() override {
        // The destroy request exists only from a certain protocol version on; sending it to an
        // older compositor would be a protocol error. There only the client's side of the proxy is
        // freed.
        if (org_kde_plasma_window_get_version(proxy) >=
            ORG_KDE_PLASMA_WINDOW_DESTROY_SINCE_VERSION) {
            org_kde_plasma_window_destroy(proxy);
        } else {
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(proxy));
        }
    }

    void Activate(wl_seat*) override { Set(ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE, true); }
    void SetMinimized(bool minimized) override {
        Set(ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MINIMIZED, minimized);
    }
    void SetMaximized() override { Set(ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MAXIMIZED, true); }
    bool CanFullscreen() const override {
        // Read from the raw flags, as this permission has no counterpart among the common states;
        // false until the first state event.
        return (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_FULLSCREENABLE) != 0;
    }
    void SetFullscreen(bool fullscreen) override {
        Set(ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_FULLSCREEN, fullscreen);
    }

private:
    // The first number says which bits to change, the second their new values. To minimise, both
    // carry the minimized bit; to restore, the second is 0. Bits outside the first are left as
    // they are.
    void Set(std::uint32_t flag, bool on) {
        org_kde_plasma_window_set_state(proxy, flag, on ? flag : 0);
    }

    static PlasmaWindow& Of(void* data) { return *static_cast<PlasmaWindow*>(data); }

    static void OnTitle(void* data, org_kde_plasma_window*, const char* title) {
        Of(data).title = title;
    }
    // Each event carries the full set of flags, so the states are rebuilt from zero; a bit that is
    // gone clears its state. Active and maximized together give Activated | Maximized, and flags
    // not in the table stay only in the raw copy.
    static void OnState(void* data, org_kde_plasma_window*, std::uint32_t flags) {
        static constexpr std::pair<std::uint32_t, State> Known[] = {
            {ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE, Activated},
            {ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MAXIMIZED, Maximized},
            {ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MINIMIZED, Minimized},
            {ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_FULLSCREEN, Fullscreen}};
        PlasmaWindow& window = Of(data);
        window.flags = flags;
        window.states = 0;
        for (const auto& [flag, state] : Known) {
            if ((flags & flag) != 0) {
                window.states |= state;
            }
        }
    }
    // Every later change comes as one event of its own.
    static void OnInitialState(void* data, org_kde_plasma_window*) { Of(data).complete = true; }
    // Nothing touches the window after this call, so the sink may delete it from within.
    static void OnUnmapped(void* data, org_kde_plasma_window*) { Of(data).sink.Closed(&Of(data)); }
    // The empty handlers below stand in for events that are not used: libwayland aborts the
    // program when an event arrives whose listener entry is null.
    static void OnText(void*, org_kde_plasma_window*, const char*) {}
    static void OnNumber(void*, org_kde_plasma_window*, std::int32_t) {}
    static void OnUnsigned(void*, org_kde_plasma_window*, std::uint32_t) {}
    static void OnNothing(void*, org_kde_plasma_window*) {}
    static void OnParent(void*, org_kde_plasma_window*, org_kde_plasma_window*) {}
    static void OnGeometry(void*, org_kde_plasma_window*, std::int32_t, std::int32_t, std::uint32_t,
                           std::uint32_t) {}
    static void OnMenu(void*, org_kde_plasma_window*, const char*, const char*) {}

    org_kde_plasma_window* proxy;
    WaylandToplevelSink& sink;
    std::uint32_t flags = 0; // the protocol's own, with what the window allows

    // The entries are matched to the protocol's events by position, so their order must follow the
    // generated struct. One empty handler serves several events that share a signature.
    static constexpr org_kde_plasma_window_listener listener = {
        OnTitle,        OnText,   OnState,    OnNumber,  OnText,     OnUnmapped,
        OnInitialState, OnParent, OnGeometry, OnNothing, OnUnsigned, OnText,
        OnText,         OnMenu,   OnText,     OnText,    OnText};
};

} // namespace

// Matched by position as well. The window's proxy is created and given its listener within the
// same callback, before further events are dispatched, so none of its first events is lost.
const org_kde_plasma_window_management_listener PlasmaWindowManager::listener = {
    [](void*, org_kde_plasma_window_management*, std::uint32_t) {},
    // Compositors before version 13 name a new window by number only.
    [](void* data, org_kde_plasma_window_management* proxy, std::uint32_t id) {
        WaylandToplevelSink& sink = static_cast<PlasmaWindowManager*>(data)->sink;
        sink.Announced(std::make_unique<PlasmaWindow>(
            org_kde_plasma_window_management_get_window(proxy, id), sink));
    },
    [](void*, org_kde_plasma_window_management*, wl_array*) {},
    [](void*, org_kde_plasma_window_management*, const char*) {},
    [](void* data, org_kde_plasma_window_management* proxy, std::uint32_t, const char* uuid) {
        WaylandToplevelSink& sink = static_cast<PlasmaWindowManager*>(data)->sink;
        sink.Announced(std::make_unique<PlasmaWindow>(
            org_kde_plasma_window_management_get_window_by_uuid(proxy, uuid), sink));
    }};

std::unique_ptr<WaylandWindowManager>
PlasmaWindowManager::Bind(wl_registry* registry, std::uint32_t name, const char* interface,
                          std::uint32_t version, WaylandToplevelSink& sink) {
    if (std::strcmp(interface, org_kde_plasma_window_management_interface.name) != 0) {
        return nullptr;
    }
    // The lower of the two versions is bound: a compositor offering 18 is bound at 16, one
    // offering 9 at 9. Binding above the offer is a protocol error, and binding above KnownVersion
    // could bring events the listeners have no entry for.
    auto* proxy = static_cast<org_kde_plasma_window_management*>(
        wl_registry_bind(registry, name, &org_kde_plasma_window_management_interface,
                         std::min(version, KnownVersion)));
    // The constructor is private, which rules out make_unique.
    return std::unique_ptr<WaylandWindowManager>(new PlasmaWindowManager(proxy, sink));
}

PlasmaWindowManager::PlasmaWindowManager(org_kde_plasma_window_management* proxy,
                                         WaylandToplevelSink& sink)
    : proxy(proxy), sink(sink) {
    // The listener gets this object's address, which its callbacks use to reach the sink; the sink
    // is held by reference and must outlive the manager.
    org_kde_plasma_window_management_add_listener(proxy, &listener, this);
}

PlasmaWindowManager::~PlasmaWindowManager() {
    org_kde_plasma_window_management_destroy(proxy);
}
