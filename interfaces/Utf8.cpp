#include "Utf8.h"

namespace {

// The length of the sequence that `lead` begins, and the range its second byte must lie in
// to be neither overlong, a surrogate, nor above U+10FFFF; 0 for a byte that begins none.
struct SequenceRule {
    int length;
    unsigned char secondLow;
    unsigned char secondHigh;
};

SequenceRule RuleOf(unsigned char lead) {
    if (lead < 0x80) {
        return {1, 0, 0};
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (lead == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (lead == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (lead >= 0xE1 && lead <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (lead == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    if (lead == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    return {0, 0, 0};
}

} // namespace

bool IsUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const SequenceRule rule = RuleOf(static_cast<unsigned char>(bytes[i]));
        if (rule.length == 0 || bytes.size() - i < static_cast<std::size_t>(rule.length)) {
            return false;
        }
        if (rule.length > 1) {
            const auto second = static_cast<unsigned char>(bytes[i + 1]);
            if (second < rule.secondLow || second > rule.secondHigh) {
                return false;
            }
            for (int k = 2; k < rule.length; ++k) {
                if (!IsUtf8ContinuationByte(static_cast<unsigned char>(bytes[i + k]))) {
                    return false;
                }
            }
        }
        i += static_cast<std::size_t>(rule.length);
    }
    return true;
}

std::string_view CutUtf8Line(std::string_view line, std::size_t limit) {
    if (line.size() <= limit) {
        return line;
    }
    std::size_t length = limit;
    while (length > 0 && limit - length < 3 &&
           IsUtf8ContinuationByte(static_cast<unsigned char>(line[length]))) {
        --length;
    }
    return line.substr(0, length);
}
