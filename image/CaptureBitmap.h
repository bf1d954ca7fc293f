#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// What the GIF writers read of a capture bitmap: a 54-byte header and uncompressed pixels
// from offset 54, rows from the bottom of the picture up, or from the top down when the
// height is negative.
inline constexpr std::size_t CaptureHeaderSize = 54;
// The largest width and height a GIF can hold.
inline constexpr int MaxCaptureSide = 65535;

enum class CaptureCheck { Accepted, NotABitmap, TooLarge, UnsupportedDepth };

struct CaptureHeader {
    int width = 0;        // the width field, unsigned
    int height = 0;       // the number of rows: the height field without its sign
    bool topDown = false; // the height field was negative: the top row comes first
    int bytesPerPixel = 0;

    std::size_t PixelBytesPerRow() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
    }
    // A row as the bitmap format lays it out, padded to a multiple of 4 bytes.
    std::size_t PaddedStride() const { return (PixelBytesPerRow() + 3) / 4 * 4; }
    bool HasRowPadding() const { return PaddedStride() != PixelBytesPerRow(); }
    // The file length of the picture without any row padding.
    std::int64_t UnpaddedFileSize() const {
        return static_cast<std::int64_t>(CaptureHeaderSize) +
               static_cast<std::int64_t>(PixelBytesPerRow()) * static_cast<std::int64_t>(height);
    }
    // Bytes from one row's start to the next, for a file said to be `fileSize` bytes long.
    std::size_t RowStride(std::int64_t fileSize) const;
};

// Checks the signature, the size and the depth, in this order, of the first
// CaptureHeaderSize bytes of a capture.
CaptureCheck ReadCaptureHeader(const std::uint8_t* bytes, CaptureHeader& header);

// Colour words of 24- and 32-bit pixels: each 8-bit channel c becomes floor(c * 31 / 255),
// in place for red, green and blue, so that a word is the OR of three lookups.
struct ChannelTables {
    std::array<std::uint16_t, 256> red{};
    std::array<std::uint16_t, 256> green{};
    std::array<std::uint16_t, 256> blue{};
};

constexpr ChannelTables MakeChannelTables() {
    ChannelTables tables;
    for (int c = 0; c < 256; ++c) {
        const auto reduced = static_cast<std::uint16_t>(c * 31 / 255);
        tables.red[c] = static_cast<std::uint16_t>(reduced << 10);
        tables.green[c] = static_cast<std::uint16_t>(reduced << 5);
        tables.blue[c] = reduced;
    }
    return tables;
}

inline constexpr ChannelTables ReducedChannels = MakeChannelTables();

// The stored bytes of one pixel as a number, to tell equal neighbours apart cheaply: equal
// bytes make equal colour words.
template <int BytesPerPixel> inline std::uint32_t RawPixel(const std::uint8_t* pixel) {
    std::uint32_t raw = 0;
    std::memcpy(&raw, pixel, BytesPerPixel); // one load
    return raw;
}

// The colour word of the pixel at `pixel`, for 2, 3 or 4 bytes per pixel.
template <int BytesPerPixel> inline std::uint16_t PixelWord(const std::uint8_t* pixel) {
    if constexpr (BytesPerPixel == 2) {
        return static_cast<std::uint16_t>(pixel[0] | (pixel[1] << 8));
    } else {
        return static_cast<std::uint16_t>(ReducedChannels.blue[pixel[0]] |
                                          ReducedChannels.green[pixel[1]] |
                                          ReducedChannels.red[pixel[2]]);
    }
}
