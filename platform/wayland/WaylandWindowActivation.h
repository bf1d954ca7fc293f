#pragma once

#include <string>

class QWindow;

// This program's own windows brought forward on a Wayland compositor with xdg-activation
// tokens, through the connection of Qt's Wayland platform. Does nothing on another platform.
class WaylandWindowActivation {
public:
    // A token for bringing a window of this program forward, asked for by `requester` (null:
    // by no surface of this program) for the last input event it received. Empty where the
    // compositor gives none.
    static std::string RequestToken(QWindow* requester);
    // Activates `window` with `token` once the compositor shows it: at once where it does, else
    // when it first is on screen (the compositor ignores a surface it does not show yet).
    static void ActivateWhenShown(QWindow& window, const std::string& token);
};
