#include "X11ScreenCopy.h"

#include "X11Connection.h"

#include <X11/Xutil.h>
#include <cstring>
#include <new>

namespace {

bool IsPaletteVisual(const Visual* visual) {
    return visual->c_class != TrueColor && visual->c_class != DirectColor;
}

} // namespace

bool X11ScreenCopy::CopyScreen(ScreenBitmap& copy) const {
    Display* display = connection.display;
    const X11Area area = connection.PrimaryArea();
    XImage* image = XGetImage(display, connection.root, area.x, area.y, area.width, area.height,
                              AllPlanes, ZPixmap);
    if (!image) {
        return false;
    }
    const Visual* visual = DefaultVisual(display, connection.screen);
    bool copied = true;
    try {
        copy.width = area.width;
        copy.height = area.height;
        copy.paletteIndices = IsPaletteVisual(visual);
        copy.redMask = static_cast<std::uint32_t>(visual->red_mask);
        copy.greenMask = static_cast<std::uint32_t>(visual->green_mask);
        copy.blueMask = static_cast<std::uint32_t>(visual->blue_mask);
        copy.pixels.resize(static_cast<std::size_t>(area.width) * area.height);
        const bool plainWords = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
        auto* pixel = copy.pixels.data();
        for (int y = 0; y < area.height; ++y) {
            const char* row = image->data + static_cast<std::size_t>(y) * image->bytes_per_line;
            if (plainWords) {
                std::memcpy(pixel, row, static_cast<std::size_t>(area.width) * 4);
                pixel += area.width;
                continue;
            }
            for (int x = 0; x < area.width; ++x) {
                *pixel++ = static_cast<std::uint32_t>(XGetPixel(image, x, y));
            }
        }
    } catch (const std::bad_alloc&) {
        copied = false;
    }
    XDestroyImage(image);
    return copied;
}

std::vector<PaletteColor> X11ScreenCopy::SystemPalette() const {
    Display* display = connection.display;
    const Visual* visual = DefaultVisual(display, connection.screen);
    std::vector<PaletteColor> palette;
    if (!IsPaletteVisual(visual) || visual->map_entries <= 0) {
        return palette;
    }
    std::vector<XColor> entries(visual->map_entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].pixel = i;
    }
    if (!XQueryColors(display, DefaultColormap(display, connection.screen), entries.data(),
                      static_cast<int>(entries.size()))) {
        return palette;
    }
    for (const XColor& entry : entries) {
        palette.push_back({static_cast<std::uint8_t>(entry.red >> 8),
                           static_cast<std::uint8_t>(entry.green >> 8),
                           static_cast<std::uint8_t>(entry.blue >> 8)});
    }
    return palette;
}
