#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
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
    "Bitmap is too large for this program to handle (maximum is 65535x65535 pixels).";
inline constexpr const char* UnsupportedDepthMessage = "Bitmap file is not 16, 24 or 32 bit.";

// Checks the capture bitmap in `captureFile` (open for reading, positioned at its start; the
// caller closes it) and fills the empty `counts` and `colors` with its colour census. Returns
// the number of distinct colours, or -1 when the file is rejected: then the last line of
// `statusLog` (the caller's progress line) is replaced by the reason and both arrays stay
// empty. Nothing is logged on success. `stopRequested`, when given, is asked between reads, at
// least every 64 MB; when it answers true the census ends there and gives -1, logs nothing and
// leaves both arrays empty.
int CountColors(std::FILE* captureFile, std::vector<std::uint32_t>& counts,
                std::vector<std::uint32_t>& colors, StatusLog& statusLog,
                const std::function<bool()>& stopRequested = {});
