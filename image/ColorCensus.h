#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

class StatusLog;

// The distinct colour words of a capture (5 bits per channel: red in bits 14-10, green 9-5,
// blue 4-0; a 16-bit capture's bit 15 is kept) in order of first appearance, with the number
// of pixels of each. `counts` stays parallel to `colors`; where two colours have the same
// count, the exporters prefer the one that appeared first.
struct ColorCensus {
    std::vector<std::uint32_t> colors;
    std::vector<std::uint32_t> counts;
};

inline constexpr const char* NotABitmapMessage =
    "The screen capture file is not a bitmap (*.BMP) file.";
inline constexpr const char* TooLargeMessage =
    "Bitmap is too large for this program to handle (maximum is 1024x1024 pixels).";
inline constexpr const char* UnsupportedDepthMessage = "Bitmap file is not 16, 24 or 32 bit.";

// Checks the capture bitmap in `captureFile` (open for reading, positioned at its start; the
// caller closes it) and fills the empty `counts` and `colors` with its colour census. Returns
// the number of distinct colours, or -1 when the file is rejected: then the last line of
// `statusLog` (the caller's progress line) is replaced by the reason and both arrays stay
// empty. Nothing is logged on success.
int CountColors(std::FILE* captureFile, std::vector<std::uint32_t>& counts,
                std::vector<std::uint32_t>& colors, StatusLog& statusLog);
