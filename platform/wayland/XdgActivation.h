#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct wl_display;
struct wl_event_queue;
struct wl_seat;
struct wl_surface;
struct xdg_activation_v1;

// The compositor's xdg-activation: a token stands for the user's wish that a surface come
// forward (a click, a launcher's start), and a surface handed it may take the focus where a
// surface without one would only be marked as wanting attention. Works on a connection that
// others use as well (Qt's): its requests wait on a queue of their own, so that they neither
// take nor wait for the others' events.
class XdgActivation {
public:
    // Null when the compositor offers no xdg_activation_v1 or does not answer.
    static std::unique_ptr<XdgActivation> Bind(wl_display* display);
    ~XdgActivation();
    XdgActivation(const XdgActivation&) = delete;
    XdgActivation& operator=(const XdgActivation&) = delete;

    // Whether the compositor has a seat, whose input events' serials RequestToken can name.
    bool HasSeat() const { return seat != nullptr; }
    // A token asked for by `surface` (null: none) for the input event `serial` of the seat (0 or
    // no seat: none) and the program `appId` (empty: none). Empty when the compositor gives
    // none; a compositor may also hand out a token that it will not honour.
    std::string RequestToken(wl_surface* surface, std::uint32_t serial, const std::string& appId);
    // Asks the compositor to bring `surface` forward with `token`; false when the request could
    // not be sent. Whether it does is the compositor's choice.
    bool Activate(const std::string& token, wl_surface* surface);

private:
    XdgActivation(wl_display* display, wl_event_queue* queue, wl_display* wrapper);
    bool Roundtrip();

    wl_display* display;
    wl_event_queue* queue;
    wl_display* wrapper; // the display's proxy on `queue`
    xdg_activation_v1* activation = nullptr;
    wl_seat* seat = nullptr; // the first seat, the one that serials are named on
};
