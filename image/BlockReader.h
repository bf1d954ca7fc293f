#pragma once

#include "AlignedBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

class GifOutput;
class ReadStop;

// Sequential reads from an open file, or from parts of several one after the other, in large
// blocks. Every read reports whether the files held all the bytes asked for, and a stop
// request ends the reads as the end of the files would; nothing is ever read beyond a part.
class BlockReader {
public:
    // `size` bytes from the file's position on; -1 for all up to its end.
    struct Part {
        std::FILE* file;
        std::int64_t size;
    };
    BlockReader(std::FILE* file, ReadStop& stop, std::size_t capacity = DefaultCapacity)
        : BlockReader({{file, -1}}, stop, capacity) {}
    // The parts read as one stream. One that ends short of its size ends the stream.
    BlockReader(std::vector<Part> parts, ReadStop& stop, std::size_t capacity = DefaultCapacity);

    bool Byte(std::uint8_t& byte) {
        if (next == filled && !Refill()) {
            return false;
        }
        byte = block.data()[next++];
        return true;
    }
    bool Read(void* data, std::size_t size);
    bool Skip(std::size_t size);
    bool CopyTo(GifOutput& output, std::size_t size);
    // Whether every byte of every part has been read: the reads ended at the end of the
    // stream, not at a stop request or a part shorter than its size.
    // Bytes of the stream read so far.
    std::int64_t Position() const { return delivered - static_cast<std::int64_t>(filled - next); }
    bool Complete() const { return next == filled && part == parts.size() && !cutShort; }

    static constexpr std::size_t DefaultCapacity = std::size_t{1} << 18;

private:
    bool Refill();

    std::vector<Part> parts;
    std::size_t part = 0; // the part being read
    bool cutShort = false;
    std::int64_t delivered =
        0; // bytes the parts gave // a stop request or a short part ended the stream
    ReadStop& stop;
    AlignedBuffer block;
    std::size_t next = 0;
    std::size_t filled = 0;
};
