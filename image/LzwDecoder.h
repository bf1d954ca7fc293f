#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes the LZW image data of one GIF image into colour indexes, fed a data sub-block at a
// time. Every string of the table is a string written before, the one of the code before it
// and one index more: a code is kept as where that string lies in the output and its length,
// and decoding it is a copy. Output beyond the image's pixels, and a malformed code, end the
// decoding with a failure.
class LzwDecoder {
public:
    // Starts an image of `pixelCount` indexes into `output`, which grows with the indexes
    // decoded (a frame's size is what its data show, not what its descriptor claims) and
    // holds a few bytes more; false for a code size a GIF cannot have.
    bool Begin(int minimumCodeSize, std::vector<std::uint8_t>& output, std::size_t pixelCount);
    // The bytes of one data sub-block; false once the data are malformed.
    bool Feed(const std::uint8_t* data, std::size_t size);
    // Whether every pixel has been decoded and nothing was malformed.
    bool Complete() const { return !failed && written == pixelCount; }

private:
    void ResetTable();

    struct Entry {
        std::uint32_t start; // of the string in the output
        std::uint32_t length;
    };
    std::array<Entry, 4096> table{}; // codes above the end code
    Entry lastString{};              // the string of the code before
    int minimumCodeSize = 0;
    int clearCode = 0;
    int codeWidth = 0;
    int nextCode = 0;
    int previous = -1; // the code before; -1 right after a clear code
    std::uint32_t accumulator = 0;
    int pendingBits = 0;
    bool ended = false; // the end code has come
    bool failed = false;
    // Makes room in the output for `size` indexes and the slack of the short copies.
    std::uint8_t* Reserve(std::size_t size);

    std::vector<std::uint8_t>* output = nullptr;
    std::size_t pixelCount = 0;
    std::size_t written = 0;
};
