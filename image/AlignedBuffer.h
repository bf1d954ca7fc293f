#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// A byte buffer on a 64-byte boundary. Large reads into a buffer off that boundary run many
// times slower on some machines, and the capture is read in such blocks.
class AlignedBuffer {
public:
    explicit AlignedBuffer(std::size_t size)
        : bytes(static_cast<std::uint8_t*>(::operator new(size, Alignment))), length(size) {}
    ~AlignedBuffer() { ::operator delete(bytes, Alignment); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    std::uint8_t* data() { return bytes; }
    std::size_t size() const { return length; }

private:
    static constexpr std::align_val_t Alignment{64};
    std::uint8_t* bytes;
    std::size_t length;
};
