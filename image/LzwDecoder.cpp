#include "LzwDecoder.h"

namespace {

constexpr int MaxCodes = 4096;
constexpr int MaxCodeWidth = 12;

} // namespace

bool LzwDecoder::Begin(int codeSize, std::uint8_t* target, std::size_t count) {
    if (codeSize < 2 || codeSize > 8) {
        return false;
    }
    minimumCodeSize = codeSize;
    clearCode = 1 << codeSize;
    for (int code = 0; code < clearCode; ++code) {
        const auto index = static_cast<std::uint8_t>(code);
        table[static_cast<std::size_t>(code)] = Entry{0, 1, index, index};
    }
    ResetTable();
    accumulator = 0;
    pendingBits = 0;
    ended = false;
    failed = false;
    output = target;
    pixelCount = count;
    written = 0;
    return true;
}

void LzwDecoder::ResetTable() {
    codeWidth = minimumCodeSize + 1;
    nextCode = clearCode + 2;
    previous = -1;
}

bool LzwDecoder::Feed(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size && !failed; ++i) {
        accumulator |= static_cast<std::uint32_t>(data[i]) << pendingBits;
        pendingBits += 8;
        while (pendingBits >= codeWidth && !failed) {
            const int code = static_cast<int>(accumulator & ((1u << codeWidth) - 1));
            accumulator >>= codeWidth;
            pendingBits -= codeWidth;
            // Bytes after the end code are padding.
            if (!ended && !Code(code)) {
                failed = true;
            }
        }
    }
    return !failed;
}

bool LzwDecoder::Code(int code) {
    if (code == clearCode) {
        ResetTable();
        return true;
    }
    if (code == clearCode + 1) {
        ended = true;
        return true;
    }
    if (previous < 0) {
        previous = code;
        return code < clearCode && Output(code);
    }
    if (code > nextCode || (code == nextCode && nextCode >= MaxCodes)) {
        return false;
    }
    const Entry& before = table[static_cast<std::size_t>(previous)];
    if (nextCode < MaxCodes) {
        // The new string is the one before and the first index of this one; a code not yet
        // in the table is that string itself.
        const std::uint8_t first =
            code == nextCode ? before.first : table[static_cast<std::size_t>(code)].first;
        table[static_cast<std::size_t>(nextCode)] =
            Entry{static_cast<std::uint16_t>(previous),
                  static_cast<std::uint16_t>(before.length + 1), first, before.first};
        ++nextCode;
        if (nextCode == 1 << codeWidth && codeWidth < MaxCodeWidth) {
            ++codeWidth;
        }
    }
    previous = code;
    return Output(code);
}

bool LzwDecoder::Output(int code) {
    const Entry* entry = &table[static_cast<std::size_t>(code)];
    const std::size_t length = entry->length;
    if (length > pixelCount - written) {
        return false;
    }
    std::uint8_t* at = output + written + length;
    written += length;
    for (;;) {
        *--at = entry->suffix;
        if (entry->length == 1) {
            return true;
        }
        entry = &table[entry->prefix];
    }
}
