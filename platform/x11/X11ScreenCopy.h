#pragma once

#include "Desktop.h"

#include <vector>

class X11Connection;

// Copies of the screen and of its palette, read from the root window.
class X11ScreenCopy {
public:
    explicit X11ScreenCopy(const X11Connection& connection) : connection(connection) {}

    // The primary monitor's part of the root window, in the display's pixel format.
    bool CopyScreen(ScreenBitmap& copy) const;
    std::vector<PaletteColor> SystemPalette() const;

private:
    const X11Connection& connection;
};
