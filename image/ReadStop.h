#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Lets a stop request end the reads of one update early: a capture or an animation of several
// gigabytes takes seconds to read. The request is asked before the first read and then
// whenever CheckBytes more are about to be read; once it has said yes, no read may follow.
class ReadStop {
public:
    // `requested` may be empty: then nothing stops the reads. It must outlive this object.
    explicit ReadStop(const std::function<bool()>& requested) : requested(requested) {}

    // Counts `bytes` about to be read; false when a stop was requested.
    bool MayRead(std::size_t bytes) {
        if (!stopped && readSinceCheck + bytes > CheckBytes) {
            stopped = requested && requested();
            readSinceCheck = 0;
        }
        readSinceCheck += bytes;
        return !stopped;
    }
    bool Stopped() const { return stopped; }

    static constexpr std::uint64_t CheckBytes = std::uint64_t{32} << 20;

private:
    const std::function<bool()>& requested;
    std::uint64_t readSinceCheck = CheckBytes; // so that the first read asks
    bool stopped = false;
};
