#include "RemoteLocation.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

namespace {

constexpr std::string_view SchemeEnd = "://";

struct Scheme {
    std::string_view name;
    Transport transport;
};

constexpr Scheme Schemes[] = {
    {"ftp", Transport::Ftp},
    {"ftps", Transport::Ftps},
    {"sftp", Transport::Sftp},
};

bool SameLetters(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

} // namespace

std::size_t RemoteLocation::HostStart(const std::string& text) {
    const std::size_t end = text.find(SchemeEnd);
    return end != std::string::npos && end > 0 && end < text.find('/') ? end + SchemeEnd.size() : 0;
}

void RemoteLocation::Split(const std::string& location, std::string& server,
                           std::string& directory) {
    const std::size_t hostStart = HostStart(location);
    const std::size_t slash = location.find('/', hostStart);
    if (slash == std::string::npos || slash == hostStart) {
        server = location;
        directory.clear();
    } else {
        server = location.substr(0, slash);
        directory = location.substr(slash);
    }
}

std::optional<Transport> RemoteLocation::TakeScheme(std::string& server) {
    const std::size_t hostStart = HostStart(server);
    if (hostStart == 0) {
        return Transport::Ftp;
    }
    const std::string_view name(server.data(), hostStart - SchemeEnd.size());
    const auto scheme =
        std::ranges::find_if(Schemes, [&](const Scheme& s) { return SameLetters(s.name, name); });
    if (scheme == std::end(Schemes)) {
        return std::nullopt;
    }
    server.erase(0, hostStart);
    return scheme->transport;
}
