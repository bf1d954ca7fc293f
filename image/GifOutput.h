#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

// Buffered binary output to one open file. The file offset of every byte is known, so a
// sub-block length or a frame delay written in advance can be corrected afterwards, in the
// buffer or, once flushed, in the file. Errors are sticky: after the first failed write every
// further call does nothing and Failed() stays true.
class GifOutput {
public:
    explicit GifOutput(std::size_t capacity = DefaultCapacity);

    // Starts writing to `file`, which is positioned at `offset`; no file handle is owned.
    void Attach(std::FILE* file, std::int64_t offset);
    // Flushes and lets go of the file; false when any write failed.
    bool Detach();

    void Put(std::uint8_t byte) {
        if (used == capacity) {
            Flush();
        }
        buffer[used++] = byte;
    }
    void PutWord(std::uint16_t word) {
        Put(static_cast<std::uint8_t>(word & 0xFF));
        Put(static_cast<std::uint8_t>(word >> 8));
    }
    void Write(const void* data, std::size_t size);
    // Overwrites bytes written earlier at `offset`; the position stays at the end.
    void Patch(std::int64_t offset, const void* data, std::size_t size);

    // File offset of the next byte written.
    std::int64_t Position() const { return flushedEnd + static_cast<std::int64_t>(used); }
    bool Flush();
    bool Failed() const { return failed; }

    // Large enough that a frame's delay, corrected once the next kept frame is known, is
    // usually still in the buffer.
    static constexpr std::size_t DefaultCapacity = 1 << 18;

private:
    std::FILE* file = nullptr;
    // Left uninitialised: pages that are never written are never mapped.
    std::unique_ptr<std::uint8_t[]> buffer;
    std::size_t capacity;
    std::size_t used = 0;
    std::int64_t flushedEnd = 0; // file offset just after the last flushed byte
    bool failed = false;
};
