#pragma once

#include "WaylandToplevel.h"

#include <cstdint>
#include <memory>

struct wl_registry;

// The bound global of one window-management protocol, which lists the windows of other
// clients and lets them be raised; its windows go to the sink it was bound for.
class WaylandWindowManager {
public:
    // The global `interface` bound for `sink` when it is one of the protocols known here (the
    // wlroots foreign-toplevel manager, Plasma's window management); null otherwise.
    static std::unique_ptr<WaylandWindowManager> Bind(wl_registry* registry, std::uint32_t name,
                                                      const char* interface, std::uint32_t version,
                                                      WaylandToplevelSink& sink);
    virtual ~WaylandWindowManager() = default;
    // Whether activating a window needs a seat of this connection.
    virtual bool ActivatesWithSeat() const = 0;
};
