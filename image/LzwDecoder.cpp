#include "LzwDecoder.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int MaxCodes = 4096;
constexpr int MaxCodeWidth = 12;
constexpr std::size_t Slack = 16;           // the short copies write this many bytes
constexpr std::size_t FirstRoom = 1u << 20; // indexes of a frame before its data show more

} // namespace

bool LzwDecoder::Begin(int codeSize, std::vector<std::uint8_t>& target, std::size_t count) {
    if (codeSize < 2 || codeSize > 8) {
        return false;
    }
    minimumCodeSize = codeSize;
    clearCode = 1 << codeSize;
    ResetTable();
    accumulator = 0;
    pendingBits = 0;
    ended = false;
    failed = false;
    output = &target;
    pixelCount = count;
    written = 0;
    if (target.size() < std::min(count, FirstRoom) + Slack) {
        target.resize(std::min(count, FirstRoom) + Slack);
    }
    return true;
}

std::uint8_t* LzwDecoder::Reserve(std::size_t size) {
    if (output->size() < size + Slack) {
        output->resize(std::min(pixelCount, std::max(size, 2 * output->size())) + Slack);
    }
    return output->data();
}

void LzwDecoder::ResetTable() {
    codeWidth = minimumCodeSize + 1;
    nextCode = clearCode + 2;
    previous = -1;
}

bool LzwDecoder::Feed(const std::uint8_t* data, std::size_t size) {
    if (failed || ended) {
        return !failed;
    }
    // The state lives in locals for the loop: the output's byte stores could change any member,
    // so the compiler would reload them after each one.
    std::uint32_t bits = accumulator;
    int pending = pendingBits;
    int width = codeWidth;
    int next = nextCode;
    int before = previous;
    Entry last = lastString;
    std::uint8_t* out = output->data();
    const std::size_t count = pixelCount;
    std::size_t at = written;
    bool malformed = false;
    for (std::size_t i = 0; i < size && !malformed && !ended; ++i) {
        bits |= static_cast<std::uint32_t>(data[i]) << pending;
        pending += 8;
        while (pending >= width) {
            const int code = static_cast<int>(bits & ((1u << width) - 1));
            bits >>= width;
            pending -= width;
            if (code == clearCode) {
                width = minimumCodeSize + 1;
                next = clearCode + 2;
                before = -1;
                continue;
            }
            if (code == clearCode + 1) {
                ended = true; // what follows is padding
                break;
            }
            const auto start = static_cast<std::uint32_t>(at);
            if (code < clearCode) {
                if (at == count) {
                    malformed = true;
                    break;
                }
                // The slack holds one more index without a check.
                out[at++] = static_cast<std::uint8_t>(code);
                if (output->size() < at + Slack) {
                    out = Reserve(at);
                }
            } else {
                if (before < 0 || code > next || (code == next && next >= MaxCodes)) {
                    malformed = true;
                    break;
                }
                // A code not yet in the table is the string before and that string's first
                // index: copied forwards from where it lies, the copy runs on into its own
                // first index.
                const Entry string = code < next ? table[static_cast<std::size_t>(code)]
                                                 : Entry{last.start, last.length + 1};
                if (string.length > count - at) {
                    malformed = true;
                    break;
                }
                out = Reserve(at + string.length);
                const std::uint8_t* from = out + string.start;
                std::uint8_t* to = out + at;
                if (code == next) {
                    // The string repeats itself at the distance it lies before: the copy
                    // grows with the part already copied (runs of one index come this way).
                    std::size_t left = string.length;
                    while (left > 0) {
                        const std::size_t part =
                            std::min(left, static_cast<std::size_t>(to - from));
                        std::memcpy(to, from, part);
                        to += part;
                        left -= part;
                    }
                } else if (string.length <= Slack) {
                    // Short strings, most of them, in one fixed-size copy; what it writes past
                    // the string is overwritten by the strings after it.
                    std::uint8_t copy[16];
                    std::memcpy(copy, from, 16);
                    std::memcpy(to, copy, 16);
                } else {
                    std::memcpy(to, from, string.length);
                }
                at += string.length;
            }
            if (before >= 0 && next < MaxCodes) {
                table[static_cast<std::size_t>(next)] = Entry{last.start, last.length + 1};
                ++next;
                if (next == 1 << width && width < MaxCodeWidth) {
                    ++width;
                }
            }
            last = Entry{start, static_cast<std::uint32_t>(at) - start};
            before = code;
        }
    }
    accumulator = bits;
    pendingBits = pending;
    codeWidth = width;
    nextCode = next;
    previous = before;
    lastString = last;
    written = at;
    failed = malformed;
    return !failed;
}
