#include "CaptureBitmap.h"

namespace {

std::uint32_t LittleEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t LittleEndian32(const std::uint8_t* bytes) {
    return LittleEndian16(bytes) | LittleEndian16(bytes + 2) << 16;
}

} // namespace

CaptureCheck ReadCaptureHeader(const std::uint8_t* bytes, CaptureHeader& header) {
    if ((bytes[0] != 'B' && bytes[0] != 'b') || (bytes[1] != 'M' && bytes[1] != 'm')) {
        return CaptureCheck::NotABitmap;
    }
    // The width is unsigned, so a negative one is far too large; a negative height stands for
    // a bitmap stored top row first.
    const std::uint32_t width = LittleEndian32(bytes + 18);
    const auto height = static_cast<std::int32_t>(LittleEndian32(bytes + 22));
    const std::int64_t rows = height < 0 ? -std::int64_t{height} : height;
    if (width > MaxCaptureSide || rows > MaxCaptureSide) {
        return CaptureCheck::TooLarge;
    }
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(rows);
    header.topDown = height < 0;
    const std::uint32_t bits = LittleEndian16(bytes + 28);
    if (bits != 16 && bits != 24 && bits != 32) {
        return CaptureCheck::UnsupportedDepth;
    }
    header.bytesPerPixel = static_cast<int>(bits / 8);
    return CaptureCheck::Accepted;
}

std::size_t CaptureHeader::RowStride(std::int64_t fileSize) const {
    // Without padding the file size tells whether each row carries one more pixel that is
    // dropped; with padding the rows are as the bitmap format lays them out, unless the file
    // is exactly as long as the rows without padding.
    const std::size_t rowBytes = PixelBytesPerRow();
    if (fileSize == UnpaddedFileSize()) {
        return rowBytes;
    }
    if (HasRowPadding()) {
        return PaddedStride();
    }
    const auto withPaddingPixel =
        static_cast<std::size_t>(width + 1) * static_cast<std::size_t>(bytesPerPixel);
    const std::int64_t paddedSize =
        static_cast<std::int64_t>(CaptureHeaderSize) +
        static_cast<std::int64_t>(withPaddingPixel) * static_cast<std::int64_t>(height);
    return fileSize == paddedSize ? withPaddingPixel : rowBytes;
}
