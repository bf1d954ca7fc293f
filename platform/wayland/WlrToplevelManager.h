#pragma once

#include "WaylandWindowManager.h"

struct zwlr_foreign_toplevel_manager_v1;

// The wlroots compositors' foreign-toplevel manager (sway, Hyprland, labwc, river), offered
// to every client.
class WlrToplevelManager final : public WaylandWindowManager {
public:
    // Null unless `interface` is zwlr_foreign_toplevel_manager_v1.
    static std::unique_ptr<WaylandWindowManager> Bind(wl_registry* registry, std::uint32_t name,
                                                      const char* interface, std::uint32_t version,
                                                      WaylandToplevelSink& sink);
    ~WlrToplevelManager() override;
    bool ActivatesWithSeat() const override { return true; }

private:
    WlrToplevelManager(zwlr_foreign_toplevel_manager_v1* proxy, WaylandToplevelSink& sink);

    zwlr_foreign_toplevel_manager_v1* proxy;
    WaylandToplevelSink& sink;
    static const struct zwlr_foreign_toplevel_manager_v1_listener listener;
};
