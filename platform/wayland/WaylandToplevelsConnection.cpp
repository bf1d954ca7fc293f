/*
 * Holds the libwayland callbacks that fill a Connection while Sync dispatches events. OnGlobal
 * binds what the compositor offers and attaches the output listeners; their events then write
 * position, size, mode and scale into the matching Output, from which RectOf later derives a
 * rectangle. The registry callbacks receive the Connection as their data, the output callbacks a
 * single Output.
 */
#include "WaylandToplevelsConnection.h"

#include <cstring>

namespace {

using Connection = WaylandToplevels::Connection;
using Output = Connection::Output;

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    auto* connection = static_cast<Connection*>(data);
    // Each global is offered to Bind until one yields a manager, and that global needs no further
    // look. After ManagerFinished has cleared the manager, a global announced later can supply a
    // new one.
    if (!connection->manager) {
        connection->manager =
            WaylandWindowManager::Bind(registry, name, interface, version, *connection);
        if (connection->manager) {
            return;
        }
    }
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !connection->seat) {
        connection->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 &&
               !connection->outputManager) {
        connection->outputManager = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface,
                             std::min<std::uint32_t>(version, 2)));
        // Globals come in no fixed order: outputs announced before this manager are asked about
        // here, later ones as they are bound below.
        for (auto& output : connection->outputs) {
            connection->AskForLogicalOutput(*output);
        }
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto output = std::make_unique<Output>();
        output->name = name;
        output->proxy = static_cast<wl_output*>(wl_registry_bind(
            registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 2)));
        // The listener keeps this raw pointer, which stays valid when the vector grows because the
        // Output itself is on the heap.
        wl_output_add_listener(output->proxy, &Connection::outputListener, output.get());
        connection->AskForLogicalOutput(*output);
        connection->outputs.push_back(std::move(output));
    }
}

// Names of globals other than outputs match nothing here and are ignored.
void OnGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto& outputs = static_cast<Connection*>(data)->outputs;
    for (auto at = outputs.begin(); at != outputs.end(); ++at) {
        if ((*at)->name == name) {
            // Both proxies go before the Output is erased, since their listeners point into it.
            if ((*at)->logical) {
                zxdg_output_v1_destroy((*at)->logical);
            }
            wl_output_destroy((*at)->proxy);
            outputs.erase(at);
            return;
        }
    }
}

void OnOutputGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t,
                      std::int32_t, std::int32_t, const char*, const char*, std::int32_t) {
    auto* output = static_cast<Output*>(data);
    // The logical position wins whichever event comes first; a later geometry event must not
    // overwrite it.
    if (!output->hasLogicalPosition) {
        output->rect.x = x;
        output->rect.y = y;
    }
}

void OnOutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                  std::int32_t height, std::int32_t) {
    // Modes that are merely supported are announced too, without this flag.
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        auto* output = static_cast<Output*>(data);
        output->modeWidth = width;
        output->modeHeight = height;
    }
}

// The empty handlers are needed because libwayland aborts on a null listener entry. Values are
// stored as they arrive, so nothing waits for a done event.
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

// Replaces the mode divided by the whole-number scale in RectOf, which is wrong under fractional
// scaling: 3840x2160 shown at 1.5 is 2560x1440 logically, while an announced scale of 2 would give
// 1920x1080.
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

// In these tables the handlers stand in the protocol's event order, since libwayland picks them by
// position.
const wl_registry_listener Connection::registryListener = {OnGlobal, OnGlobalRemove};
const wl_output_listener Connection::outputListener = {
    OnOutputGeometry, OnOutputMode, OnOutputDone, OnOutputScale, OnOutputName, OnOutputDescription};
const zxdg_output_v1_listener Connection::logicalOutputListener = {
    OnLogicalPosition, OnLogicalSize, OnLogicalDone, OnLogicalName, OnLogicalDescription};
