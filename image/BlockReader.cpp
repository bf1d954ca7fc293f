#include "BlockReader.h"

#include "GifOutput.h"
#include "ReadStop.h"

#include <algorithm>
#include <cstring>

BlockReader::BlockReader(std::FILE* file, ReadStop& stop, std::size_t capacity)
    : file(file), stop(stop), block(capacity) {}

bool BlockReader::Refill() {
    next = 0;
    filled = stop.MayRead(block.size()) ? std::fread(block.data(), 1, block.size(), file) : 0;
    return filled > 0;
}

bool BlockReader::Read(void* data, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        if (next == filled && !Refill())
            return false;
        const std::size_t part = std::min(size, filled - next);
        std::memcpy(bytes, block.data() + next, part);
        next += part;
        bytes += part;
        size -= part;
    }
    return true;
}

bool BlockReader::Skip(std::size_t size) {
    while (size > 0) {
        if (next == filled && !Refill())
            return false;
        const std::size_t part = std::min(size, filled - next);
        next += part;
        size -= part;
    }
    return true;
}

bool BlockReader::CopyTo(GifOutput& output, std::size_t size) {
    while (size > 0) {
        if (next == filled && !Refill())
            return false;
        const std::size_t part = std::min(size, filled - next);
        output.Write(block.data() + next, part);
        next += part;
        size -= part;
    }
    return true;
}
