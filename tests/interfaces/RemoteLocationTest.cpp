// The one rule of a remote location: where the server ends and the directory begins, and which
// transport the scheme of a server name chooses.
#include "RemoteLocation.h"

#include <gtest/gtest.h>

namespace {

TEST(RemoteLocation, SplitsAtTheFirstSlashAfterTheServerAndItsScheme) {
    struct Case {
        const char* location;
        const char* server;
        const char* directory;
    };
    const Case cases[] = {
        {"", "", ""},
        {"host", "host", ""},
        {"host/", "host", "/"},
        {"host:2121/pub/www", "host:2121", "/pub/www"},
        {"[::1]:2121/pub", "[::1]:2121", "/pub"},
        {"ftps://host/pub", "ftps://host", "/pub"},
        {"SFTP://host:22", "SFTP://host:22", ""},
        {"http://host/pub", "http://host", "/pub"},
        // A location that begins with a slash, or whose server is empty, is all server name.
        {"/pub/www", "/pub/www", ""},
        {"ftp:///pub", "ftp:///pub", ""},
        // No scheme: an empty one, or one after a slash.
        {"://host/pub", ":", "//host/pub"},
        {"host/a://b/c", "host", "/a://b/c"},
    };
    for (const Case& c : cases) {
        std::string server = "old";
        std::string directory = "old";
        RemoteLocation::Split(c.location, server, directory);
        EXPECT_EQ(server, c.server) << c.location;
        EXPECT_EQ(directory, c.directory) << c.location;
    }
}

TEST(RemoteLocation, SchemeChoosesTheTransportInEitherCaseAndIsTakenOff) {
    struct Case {
        const char* server;
        std::optional<Transport> transport;
        const char* host;
    };
    const Case cases[] = {
        {"host:21", Transport::Ftp, "host:21"},
        {"ftp://host", Transport::Ftp, "host"},
        {"FTPS://[::1]:2121", Transport::Ftps, "[::1]:2121"},
        {"sFtP://host", Transport::Sftp, "host"},
        {"ftp:///pub", Transport::Ftp, "/pub"},
        {"DAV://host:8443", Transport::Dav, "host:8443"},
        {"dav+http://host", Transport::DavHttp, "host"},
        {"s3://bucket.host", Transport::S3, "bucket.host"},
        {"S3+HTTP://[::1]:7480", Transport::S3Http, "[::1]:7480"},
        // Unknown schemes are refused and leave the name as it was.
        {"http://host", std::nullopt, "http://host"},
        {"sftp2://host", std::nullopt, "sftp2://host"},
        {"dav+https://host", std::nullopt, "dav+https://host"},
        // No scheme at all: plain FTP, the name unchanged.
        {"://host", Transport::Ftp, "://host"},
        {"/a://host", Transport::Ftp, "/a://host"},
    };
    for (const Case& c : cases) {
        std::string server = c.server;
        EXPECT_EQ(RemoteLocation::TakeScheme(server), c.transport) << c.server;
        EXPECT_EQ(server, c.host) << c.server;
    }
}

} // namespace

namespace {

TEST(RemoteLocation, KindOfTheTargetFollowsTheScheme) {
    const std::pair<const char*, TargetKind> cases[] = {
        {"host/pub", TargetKind::Ftp},           {"ftps://host", TargetKind::Ftp},
        {"sftp://host", TargetKind::Ftp},        {"dav://host/www", TargetKind::WebDav},
        {"dav+http://host", TargetKind::WebDav}, {"s3://host/bucket", TargetKind::S3},
        {"s3+http://host", TargetKind::S3},      {"gopher://host", TargetKind::Ftp},
    };
    for (const auto& [location, kind] : cases) {
        EXPECT_EQ(RemoteLocation::KindOf(location), kind) << location;
    }
    EXPECT_TRUE(RemoteLocation::HasModes("ftps://host"));
    EXPECT_FALSE(RemoteLocation::HasModes("sftp://host"));
    EXPECT_FALSE(RemoteLocation::HasModes("dav://host"));
}

} // namespace
