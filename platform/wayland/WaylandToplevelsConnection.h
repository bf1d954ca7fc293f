#pragma once

// The one Wayland connection of WaylandToplevels: the globals it bound, the windows and
// outputs the compositor announced on it, and the listeners that keep them up to date. Used
// under WaylandToplevels' lock only.

#include "WaylandToplevel.h"
#include "WaylandToplevels.h"
#include "WaylandWindowManager.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <wayland-client.h>

struct WaylandToplevels::Connection final : WaylandToplevelSink {
    static constexpr auto PollStep = std::chrono::milliseconds(20);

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
        toplevels.clear();
        manager.reset();
        for (auto& output : outputs) {
            if (output->logical) {
                zxdg_output_v1_destroy(output->logical);
            }
            wl_output_destroy(output->proxy);
        }
        if (outputManager) {
            zxdg_output_manager_v1_destroy(outputManager);
        }
        if (seat) {
            wl_seat_destroy(seat);
        }
        if (registry) {
            wl_registry_destroy(registry);
        }
        wl_display_disconnect(display);
    }

    // Reads everything the compositor sent up to now, and what a window announced meanwhile
    // is then told of itself; false once the connection is lost.
    bool Sync() {
        for (int round = 0; round < 2 && !broken; ++round) {
            if (wl_display_roundtrip(display) < 0) {
                broken = true;
            }
            if (std::all_of(toplevels.begin(), toplevels.end(),
                            [](const auto& toplevel) { return toplevel->complete; })) {
                break;
            }
        }
        return !broken;
    }

    WaylandToplevel* Find(WindowHandle handle) {
        for (auto& toplevel : toplevels) {
            if (toplevel->handle == handle) {
                return toplevel.get();
            }
        }
        return nullptr;
    }

    // Whether the bound protocol can activate a window from this connection.
    bool CanActivate() const {
        return manager != nullptr && (seat != nullptr || !manager->ActivatesWithSeat());
    }

    // The window the compositor shows as the active one; null when none is.
    WaylandToplevel* Active() {
        for (auto& toplevel : toplevels) {
            if (toplevel->Has(WaylandToplevel::Activated)) {
                return toplevel.get();
            }
        }
        return nullptr;
    }

    void Announced(std::unique_ptr<WaylandToplevel> window) override {
        window->handle = nextHandle++;
        toplevels.push_back(std::move(window));
    }

    void Closed(WaylandToplevel* window) override {
        toplevels.erase(
            std::find_if(toplevels.begin(), toplevels.end(),
                         [window](const auto& entry) { return entry.get() == window; }));
    }

    void ManagerFinished() override { manager.reset(); }

    // Polls the compositor until `done` holds for the window, or `patience` has passed.
    template <typename Predicate>
    void WaitFor(WindowHandle handle, std::chrono::milliseconds patience, Predicate done) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (Sync()) {
            const WaylandToplevel* toplevel = Find(handle);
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
    std::unique_ptr<WaylandWindowManager> manager; // the first of the protocols offered
    wl_seat* seat = nullptr;
    zxdg_output_manager_v1* outputManager = nullptr;
    std::vector<std::unique_ptr<WaylandToplevel>> toplevels; // in the order announced
    std::vector<std::unique_ptr<Output>> outputs;            // in the order announced
    WindowHandle nextHandle = 1;
    WindowHandle restoreActive = 0; // what was active before ShowMaximized, for Minimize
    bool broken = false;

    static const wl_registry_listener registryListener;
    static const wl_output_listener outputListener;
    static const zxdg_output_v1_listener logicalOutputListener;
};
