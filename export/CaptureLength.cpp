#include "CaptureLength.h"

#include "CaptureBitmap.h"

#include <cstdint>

namespace {

// The length the GIF writers read for a file of `size` bytes: rows as the bitmap format pads
// them, unless the file is exactly as long as the rows without padding; the last row ends
// with its last pixel.
std::int64_t NeededLength(const CaptureHeader& header, std::int64_t size) {
    if (header.width == 0 || header.height == 0) {
        return 0;
    }
    if (!header.HasRowPadding() || size == header.UnpaddedFileSize()) {
        return header.UnpaddedFileSize();
    }
    return static_cast<std::int64_t>(CaptureHeaderSize) +
           static_cast<std::int64_t>(header.PaddedStride()) * (header.height - 1) +
           static_cast<std::int64_t>(header.PixelBytesPerRow());
}

} // namespace

bool CaptureIsShort(std::FILE* capture, std::int64_t size) {
    std::uint8_t head[CaptureHeaderSize];
    std::rewind(capture);
    const bool read = std::fread(head, 1, sizeof head, capture) == sizeof head;
    std::rewind(capture);
    CaptureHeader header;
    return read && ReadCaptureHeader(head, header) == CaptureCheck::Accepted &&
           size < NeededLength(header, size);
}
