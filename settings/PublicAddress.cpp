#include "PublicAddress.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

constexpr std::array Schemes{std::string_view("http://"), std::string_view("https://")};

constexpr char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithScheme(std::string_view address, std::string_view scheme) {
    return address.size() >= scheme.size() &&
           std::equal(scheme.begin(), scheme.end(), address.begin(),
                      [](char s, char a) { return s == Lower(a); });
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSpaceOrControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

// Letters, digits, '-', '.', '_', '~', percent escapes and the bytes of a non-ASCII name.
bool IsNameCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'z') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '%';
}

bool IsHexDigitOrColon(char c) {
    return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'f') || c == ':' || c == '.';
}

// Empty is no port; otherwise 1 to 65535 in digits.
bool IsPort(std::string_view port) {
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), IsDigit)) {
        return false;
    }
    int value = 0;
    for (const char digit : port) {
        value = value * 10 + (digit - '0');
    }
    return value >= 1 && value <= 65535;
}

// A host name or address, or an IPv6 address in brackets, with an optional ":port".
bool IsHostAndPort(std::string_view authority) {
    std::string_view host = authority;
    std::string_view rest;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos || close == 1) {
            return false;
        }
        host = authority.substr(1, close - 1);
        rest = authority.substr(close + 1);
        if (!std::all_of(host.begin(), host.end(), IsHexDigitOrColon)) {
            return false;
        }
    } else {
        const std::size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
        if (host.empty() || !std::all_of(host.begin(), host.end(), IsNameCharacter)) {
            return false;
        }
    }
    return rest.empty() || (rest.front() == ':' && IsPort(rest.substr(1)));
}

} // namespace

bool IsPublicAddress(std::string_view address) {
    if (std::any_of(address.begin(), address.end(), IsSpaceOrControl)) {
        return false;
    }
    for (const std::string_view scheme : Schemes) {
        if (StartsWithScheme(address, scheme)) {
            const std::string_view afterScheme = address.substr(scheme.size());
            return IsHostAndPort(afterScheme.substr(0, afterScheme.find_first_of("/?#")));
        }
    }
    return false;
}
