#include "GifOutput.h"

#include <algorithm>
#include <cstring>

GifOutput::GifOutput(std::size_t capacity) : buffer(std::max<std::size_t>(capacity, 1)) {}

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
        if (used == buffer.size())
            Flush();
        const std::size_t part = std::min(size, buffer.size() - used);
        std::memcpy(buffer.data() + used, bytes, part);
        used += part;
        bytes += part;
        size -= part;
    }
}

void GifOutput::Patch(std::int64_t offset, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        const std::int64_t at = offset + static_cast<std::int64_t>(i);
        if (at >= flushedEnd) {
            buffer[static_cast<std::size_t>(at - flushedEnd)] = bytes[i];
            continue;
        }
        // Already in the file: write it there and come back to the end.
        if (failed || !file)
            continue;
        if (std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 ||
            std::fwrite(bytes + i, 1, 1, file) != 1 ||
            std::fseek(file, static_cast<long>(flushedEnd), SEEK_SET) != 0)
            failed = true;
    }
}

bool GifOutput::Flush() {
    if (!failed && used > 0) {
        if (!file || std::fwrite(buffer.data(), 1, used, file) != used)
            failed = true;
    }
    flushedEnd += static_cast<std::int64_t>(used);
    used = 0;
    return !failed;
}
