#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The English system error message texts of the codes 0 to 6118, as one line each, with
// square brackets for parentheses and inserts such as "%1" left as they stand. Codes without
// a message have the empty text.
class SystemErrorTexts {
public:
    static constexpr std::uint16_t LastCode = 6118;

    // The text of `code`, which may be empty; no text at all above LastCode.
    std::optional<std::string_view> Lookup(std::uint16_t code) const;
};
