/*
 * Collects bytes in a fixed buffer and passes them to the attached file when it is full, on Flush
 * or on Detach. The sum of flushedEnd and used is the file offset of the next byte, which lets
 * Patch find earlier bytes in either place. Detach must come before another Attach, which drops
 * whatever is still buffered.
 */
#include "GifOutput.h"

#include <algorithm>
#include <cstring>

// At least one byte, or Write would loop for ever without room to copy into.
GifOutput::GifOutput(std::size_t capacity)
    : buffer(new std::uint8_t[std::max<std::size_t>(capacity, 1)]),
      capacity(std::max<std::size_t>(capacity, 1)) {}

void GifOutput::Attach(std::FILE* target, std::int64_t offset) {
    file = target;
    used = 0;
    flushedEnd = offset;
    failed = false;
}

bool GifOutput::Detach() {
    Flush();
    file = nullptr;
    return !failed;
}

void GifOutput::Write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        if (used == capacity) {
            Flush();
        }
        const std::size_t part = std::min(size, capacity - used);
        std::memcpy(buffer.get() + used, bytes, part);
        used += part;
        bytes += part;
        size -= part;
    }
}

void GifOutput::Patch(std::int64_t offset, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The part already in the file is written there, then the position returns to the end.
    const std::size_t inFile =
        offset < flushedEnd ? std::min(size, static_cast<std::size_t>(flushedEnd - offset)) : 0;
    if (inFile > 0 && !failed) {
        if (!file || std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0 ||
            std::fwrite(bytes, 1, inFile, file) != inFile ||
            std::fseek(file, static_cast<long>(flushedEnd), SEEK_SET) != 0) {
            failed = true;
        }
    }
    // With flushedEnd 100, four bytes at offset 98 go two to the file, two to buffer[0] and
    // buffer[1].
    for (std::size_t i = inFile; i < size; ++i) {
        buffer[static_cast<std::size_t>(offset + static_cast<std::int64_t>(i) - flushedEnd)] =
            bytes[i];
    }
}

bool GifOutput::Flush() {
    if (!failed && used > 0) {
        if (!file || std::fwrite(buffer.get(), 1, used, file) != used) {
            failed = true;
        }
    }
    // Moves on even after a failure, so that Write finds room again and Position keeps counting.
    flushedEnd += static_cast<std::int64_t>(used);
    used = 0;
    return !failed;
}
