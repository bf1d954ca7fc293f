#include "InternetErrorTexts.h"

#include <algorithm>
#include <iterator>

namespace {

struct ErrorTextRow {
    std::uint32_t code;
    std::string_view text;
};

// In ascending code order, as the table lists them.
constexpr ErrorTextRow rows[] = {
#include "InternetErrorTextRows.inc"
};

static_assert(std::ranges::is_sorted(rows, {}, &ErrorTextRow::code));

} // namespace

std::optional<std::string_view> InternetErrorTexts::Lookup(std::uint32_t code) {
    const auto row = std::ranges::lower_bound(rows, code, {}, &ErrorTextRow::code);
    if (row == std::end(rows) || row->code != code) {
        return std::nullopt;
    }
    return row->text;
}
