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
    // Activates `window` with `token` now: for a window the compositor has shown before, also
    // one it minimised (Qt counts that as not exposed).
    static void Activate(QWindow& window, const std::string& token);
    // Activates `window`, just shown, with `token` at its first expose: the compositor ignores
    // a surface it does not show yet.
    static void ActivateWhenShown(QWindow& window, const std::string& token);
};
