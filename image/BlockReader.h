#pragma once

#include "AlignedBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

class GifOutput;
class ReadStop;

// Sequential reads from an open file in large blocks. Every read reports whether the file
// held all the bytes asked for, and a stop request ends the reads as the end of the file
// would; nothing is ever read beyond its end.
class BlockReader {
public:
    BlockReader(std::FILE* file, ReadStop& stop, std::size_t capacity = DefaultCapacity);

    bool Byte(std::uint8_t& byte) {
        if (next == filled && !Refill())
            return false;
        byte = block.data()[next++];
        return true;
    }
    bool Read(void* data, std::size_t size);
    bool Skip(std::size_t size);
    bool CopyTo(GifOutput& output, std::size_t size);

    static constexpr std::size_t DefaultCapacity = std::size_t{1} << 18;

private:
    bool Refill();

    std::FILE* file;
    ReadStop& stop;
    AlignedBuffer block;
    std::size_t next = 0;
    std::size_t filled = 0;
};
