#pragma once

#include "WindowHandle.h"

#include <cstdint>
#include <vector>

// One entry of a palette display's colour map.
struct PaletteColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// An off-screen copy of the screen in the display's own pixel format: on a palette display
// every pixel is an index into the display's palette, elsewhere a packed colour whose three
// channels the masks pick out.
struct ScreenBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // top row first, `width` pixels a row
    bool paletteIndices = false;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
};

// The window system as the own screen capture sees it. One instance is used by one thread.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Copies the whole screen: with several displays, the primary display's rectangle.
    // False when the screen could not be read.
    virtual bool CopyScreen(ScreenBitmap& copy) = 0;
    // The colour map of a palette display in index order; empty on other displays and when
    // it cannot be read.
    virtual std::vector<PaletteColor> SystemPalette() = 0;
    // Every top-level window, titled or not, in a stable order.
    virtual std::vector<WindowHandle> TopLevelWindows() = 0;
    // Maps, raises, activates and maximises a top-level window, also a minimised one, and
    // returns once the window system shows it so (or after a bounded wait).
    virtual void ShowMaximized(WindowHandle window) = 0;
    // Minimises (iconifies) a top-level window and returns once it is (or after a bounded
    // wait).
    virtual void Minimize(WindowHandle window) = 0;
    // Starts a tone of `frequency` Hz for `duration` ms and returns without waiting for it.
    virtual void Beep(int frequency, int duration) = 0;
};
