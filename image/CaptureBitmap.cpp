#include "CaptureBitmap.h"

namespace {

int LittleEndianWord(const std::uint8_t* bytes) {
    return bytes[0] | (bytes[1] << 8);
}

} // namespace

CaptureCheck ReadCaptureHeader(const std::uint8_t* bytes, CaptureHeader& header) {
    if ((bytes[0] != 'B' && bytes[0] != 'b') || (bytes[1] != 'M' && bytes[1] != 'm'))
        return CaptureCheck::NotABitmap;
    header.width = LittleEndianWord(bytes + 18);
    header.height = LittleEndianWord(bytes + 22);
    if (header.width > MaxCaptureSide || header.height > MaxCaptureSide)
        return CaptureCheck::TooLarge;
    const int bits = bytes[28];
    if (bits != 16 && bits != 24 && bits != 32)
        return CaptureCheck::UnsupportedDepth;
    header.bytesPerPixel = bits / 8;
    return CaptureCheck::Accepted;
}
