#pragma once

#include "WaylandWindowManager.h"

struct org_kde_plasma_window_management;

// KDE Plasma's window management (KWin), which the compositor offers only to a program whose
// desktop entry names its executable by absolute path in Exec= and lists the interface under
// X-KDE-Wayland-Interfaces.
class PlasmaWindowManager final : public WaylandWindowManager {
public:
    // Null unless `interface` is org_kde_plasma_window_management.
    static std::unique_ptr<WaylandWindowManager> Bind(wl_registry* registry, std::uint32_t name,
                                                      const char* interface, std::uint32_t version,
                                                      WaylandToplevelSink& sink);
    ~PlasmaWindowManager() override;
    // Plasma activates a window on the compositor's own seat.
    bool ActivatesWithSeat() const override { return false; }

private:
    PlasmaWindowManager(org_kde_plasma_window_management* proxy, WaylandToplevelSink& sink);

    org_kde_plasma_window_management* proxy;
    WaylandToplevelSink& sink;
    static const struct org_kde_plasma_window_management_listener listener;
};
