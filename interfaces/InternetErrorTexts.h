#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The message texts of the internet error codes 12001 to 12175, which an FTP connection
// failure reports as its message.
class InternetErrorTexts {
public:
    // The text of `code`; none for a code the table does not hold.
    static std::optional<std::string_view> Lookup(std::uint32_t code);
};
