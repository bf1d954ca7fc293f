/*
 * Hands out a chain of file parts as one byte stream, buffered in a single block. The reading
 * methods take bytes between next and filled and call Refill when the two meet; Refill moves to
 * the following part once the current one has no more to give. cutShort tells a stream that was
 * cut from one read to its end.
 */
#include "BlockReader.h"

#include "GifOutput.h"
#include "ReadStop.h"

#include <algorithm>
#include <cstring>
#include <utility>

BlockReader::BlockReader(std::vector<Part> parts, ReadStop& stop, std::size_t capacity)
    : parts(std::move(parts)), stop(stop), block(capacity) {}

// Both cursors go back to 0 first, so after a failure next still equals filled and no stale bytes
// are handed out.
bool BlockReader::Refill() {
    next = 0;
    filled = 0;
    for (; part < parts.size(); ++part) {
        Part& current = parts[part];
        const std::size_t wanted =
            current.size < 0 ? block.size()
                             : static_cast<std::size_t>(std::min<std::int64_t>(
                                   current.size, static_cast<std::int64_t>(block.size())));
        if (wanted == 0) {
            continue;
        }
        if (!stop.MayRead(wanted)) {
            cutShort = true;
            return false;
        }
        filled = std::fread(block.data(), 1, wanted, current.file);
        // Fewer bytes than wanted still count as success; only an empty read decides whether the
        // part ended or was cut.
        if (filled > 0) {
            delivered += static_cast<std::int64_t>(filled);
            if (current.size >= 0) {
                current.size -= static_cast<std::int64_t>(filled);
            }
            return true;
        }
        if (current.size > 0 || std::ferror(current.file)) {
            part = parts.size(); // shorter than it was: nothing after it belongs to the stream
            cutShort = true;
            return false;
        }
    }
    return false;
}

// On false, data may already hold the bytes that came before the end, and they stay consumed.
bool BlockReader::Read(void* data, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        if (next == filled && !Refill()) {
            return false;
        }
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
        if (next == filled && !Refill()) {
            return false;
        }
        const std::size_t part = std::min(size, filled - next);
        next += part;
        size -= part;
    }
    return true;
}

bool BlockReader::CopyTo(GifOutput& output, std::size_t size) {
    while (size > 0) {
        if (next == filled && !Refill()) {
            return false;
        }
        const std::size_t part = std::min(size, filled - next);
        output.Write(block.data() + next, part);
        next += part;
        size -= part;
    }
    return true;
}
