#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Decodes the LZW image data of one GIF image into colour indexes, fed a data sub-block at a
// time. Strings are written straight to their place in the output, back to front, since each
// code's length is known; output beyond the image's pixels, and a malformed code, end the
// decoding with a failure.
class LzwDecoder {
public:
    // Starts an image of `pixelCount` indexes into `output`; false for a code size a GIF
    // cannot have.
    bool Begin(int minimumCodeSize, std::uint8_t* output, std::size_t pixelCount);
    // The bytes of one data sub-block; false once the data are malformed.
    bool Feed(const std::uint8_t* data, std::size_t size);
    // Whether every pixel has been decoded and nothing was malformed.
    bool Complete() const { return !failed && written == pixelCount; }

private:
    bool Code(int code);
    bool Output(int code);
    void ResetTable();

    struct Entry {
        std::uint16_t prefix;
        std::uint16_t length;
        std::uint8_t suffix;
        std::uint8_t first;
    };
    std::array<Entry, 4096> table{};
    int minimumCodeSize = 0;
    int clearCode = 0;
    int codeWidth = 0;
    int nextCode = 0;
    int previous = -1; // the code before; -1 right after a clear code
    std::uint32_t accumulator = 0;
    int pendingBits = 0;
    bool ended = false; // the end code has come
    bool failed = false;
    std::uint8_t* output = nullptr;
    std::size_t pixelCount = 0;
    std::size_t written = 0;
};
