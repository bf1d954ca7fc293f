#pragma once

#include <cstddef>
#include <string_view>

// Whether `byte` continues a UTF-8 sequence rather than beginning one.
constexpr bool IsUtf8ContinuationByte(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Whether `bytes` is well-formed UTF-8: no overlong form, no surrogate, nothing above
// U+10FFFF, no stray continuation byte, no sequence cut short.
bool IsUtf8(std::string_view bytes);

// `line` cut to at most `limit` bytes, not inside a UTF-8 sequence. The cut moves back over at
// most 3 continuation bytes, the most a sequence has, so that malformed text is cut near the
// limit as well.
std::string_view CutUtf8Line(std::string_view line, std::size_t limit);
