#pragma once

// The one Wayland connection of WaylandToplevels: the globals it bound, the windows and
// outputs the compositor announced on it, and the listeners that keep them up to date. Used
// under WaylandToplevels' lock only.

#include "WaylandToplevels.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <wayland-client.h>

struct WaylandToplevels::Connection {
    static constexpr auto PollStep = std::chrono::milliseconds(20);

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
