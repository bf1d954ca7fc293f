#include "WaylandWindowManager.h"

#include "PlasmaWindowManager.h"
#include "WlrToplevelManager.h"

std::unique_ptr<WaylandWindowManager>
WaylandWindowManager::Bind(wl_registry* registry, std::uint32_t name, const char* interface,
                           std::uint32_t version, WaylandToplevelSink& sink) {
    if (auto manager = WlrToplevelManager::Bind(registry, name, interface, version, sink)) {
        return manager;
    }
    return PlasmaWindowManager::Bind(registry, name, interface, version, sink);
}
