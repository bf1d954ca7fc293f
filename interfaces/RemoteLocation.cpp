#include "RemoteLocation.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

namespace {

constexpr std::string_view SchemeEnd = "://";
constexpr std::string_view RegionQuery = "?region=";

struct Scheme {
    std::string_view name;
    Transport transport;
};

constexpr Scheme Schemes[] = {
    {"ftp", Transport::Ftp},        {"ftps", Transport::Ftps},        {"sftp", Transport::Sftp},
    {"dav", Transport::Dav},        {"dav+http", Transport::DavHttp}, {"s3", Transport::S3},
    {"s3+http", Transport::S3Http},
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

TargetKind RemoteLocation::KindOf(Transport transport) {
    switch (transport) {
    case Transport::Dav:
    case Transport::DavHttp:
        return TargetKind::WebDav;
    case Transport::S3:
    case Transport::S3Http:
        return TargetKind::S3;
    case Transport::Ftp:
    case Transport::Ftps:
    case Transport::Sftp:
        break;
    }
    return TargetKind::Ftp;
}

TargetKind RemoteLocation::KindOf(const std::string& location) {
    std::string server = location;
    const std::optional<Transport> transport = TakeScheme(server);
    return transport ? KindOf(*transport) : TargetKind::Ftp;
}

const char* RemoteLocation::KindName(TargetKind kind) {
    switch (kind) {
    case TargetKind::WebDav:
        return "WebDAV";
    case TargetKind::S3:
        return "S3";
    case TargetKind::Ftp:
        break;
    }
    return "FTP";
}

bool RemoteLocation::HasModes(const std::string& location) {
    std::string server = location;
    const std::optional<Transport> transport = TakeScheme(server);
    return transport == Transport::Ftp || transport == Transport::Ftps;
}

std::string RemoteLocation::TakeRegion(std::string& text) {
    const std::size_t query = text.rfind(RegionQuery);
    if (query == std::string::npos || text.find('/', query) != std::string::npos) {
        return "";
    }
    std::string region = text.substr(query + RegionQuery.size());
    text.erase(query);
    return region;
}
