#include "XdgActivation.h"

#include "xdg-activation-v1-client-protocol.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <wayland-client.h>

namespace {

// A compositor answers a token's commit at once; a few round trips leave room for one that
// takes another turn, and none waits for ever.
constexpr int TokenRoundtrips = 4;

// Version 5 has the seat's release, which frees the compositor's side as well.
constexpr std::uint32_t SeatVersion = 5;

struct Globals {
    xdg_activation_v1* activation = nullptr;
    wl_seat* seat = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    auto* globals = static_cast<Globals*>(data);
    if (globals->activation == nullptr &&
        std::strcmp(interface, xdg_activation_v1_interface.name) == 0) {
        globals->activation = static_cast<xdg_activation_v1*>(
            wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    } else if (globals->seat == nullptr && std::strcmp(interface, wl_seat_interface.name) == 0) {
        globals->seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, SeatVersion)));
    }
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registryListener{OnGlobal, OnGlobalRemove};

void OnTokenDone(void* data, xdg_activation_token_v1*, const char* token) {
    *static_cast<std::optional<std::string>*>(data) = std::string(token);
}

const xdg_activation_token_v1_listener tokenListener{OnTokenDone};

} // namespace

std::unique_ptr<XdgActivation> XdgActivation::Bind(wl_display* display) {
    if (display == nullptr) {
        return nullptr;
    }
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (queue == nullptr || wrapper == nullptr) {
        if (wrapper != nullptr) {
            wl_proxy_wrapper_destroy(wrapper);
        }
        if (queue != nullptr) {
            wl_event_queue_destroy(queue);
        }
        return nullptr;
    }
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    std::unique_ptr<XdgActivation> bound(new XdgActivation(display, queue, wrapper));
    wl_registry* registry = wl_display_get_registry(wrapper);
    Globals globals;
    wl_registry_add_listener(registry, &registryListener, &globals);
    const bool answered = bound->Roundtrip();
    wl_registry_destroy(registry);
    bound->activation = globals.activation;
    bound->seat = globals.seat;
    if (!answered || bound->activation == nullptr) {
        return nullptr;
    }
    return bound;
}

XdgActivation::XdgActivation(wl_display* display, wl_event_queue* queue, wl_display* wrapper)
    : display(display), queue(queue), wrapper(wrapper) {}

XdgActivation::~XdgActivation() {
    if (seat != nullptr && wl_seat_get_version(seat) >= WL_SEAT_RELEASE_SINCE_VERSION) {
        wl_seat_release(seat);
    } else if (seat != nullptr) {
        wl_seat_destroy(seat);
    }
    if (activation != nullptr) {
        xdg_activation_v1_destroy(activation);
    }
    wl_display_flush(display);
    wl_proxy_wrapper_destroy(wrapper);
    wl_event_queue_destroy(queue);
}

bool XdgActivation::Roundtrip() {
    return wl_display_roundtrip_queue(display, queue) >= 0;
}

std::string XdgActivation::RequestToken(wl_surface* surface, std::uint32_t serial,
                                        const std::string& appId) {
    xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(activation);
    std::optional<std::string> token;
    xdg_activation_token_v1_add_listener(request, &tokenListener, &token);
    if (seat != nullptr && serial != 0) {
        xdg_activation_token_v1_set_serial(request, serial, seat);
    }
    if (surface != nullptr) {
        xdg_activation_token_v1_set_surface(request, surface);
    }
    if (!appId.empty()) {
        xdg_activation_token_v1_set_app_id(request, appId.c_str());
    }
    xdg_activation_token_v1_commit(request);
    for (int turn = 0; turn < TokenRoundtrips && !token && Roundtrip(); ++turn) {
    }
    xdg_activation_token_v1_destroy(request);
    return token.value_or(std::string());
}

bool XdgActivation::Activate(const std::string& token, wl_surface* surface) {
    if (token.empty() || surface == nullptr) {
        return false;
    }
    xdg_activation_v1_activate(activation, token.c_str(), surface);
    return wl_display_flush(display) >= 0;
}
