#include "SystemErrorTexts.h"

#include <array>

namespace {

struct ErrorTextRow {
    std::uint16_t code;
    std::string_view text;
};

constexpr ErrorTextRow rows[] = {
#include "SystemErrorTextRows.inc"
};

// One slot per code; a code without a row keeps the empty text.
constexpr auto slots = [] {
    std::array<std::string_view, SystemErrorTexts::LastCode + 1> table{};
    for (const ErrorTextRow& row : rows) {
        table.at(row.code) = row.text;
    }
    return table;
}();

} // namespace

std::optional<std::string_view> SystemErrorTexts::Lookup(std::uint16_t code) const {
    if (code > LastCode) {
        return std::nullopt;
    }
    return slots[code];
}
