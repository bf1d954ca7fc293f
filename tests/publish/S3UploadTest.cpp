// Publishing to a bucket of a Ceph RADOS Gateway on loopback (started once for the suite by
// tests/support/ceph-gateway.sh, also over TLS): every object read back byte for byte with its
// Content-Type and Cache-Control, odd names, sub-folders and virtual-host style, each cause of a
// refusal on its own line with the published object of the last good update untouched, and the
// connection test.
#include "ConnectionTest.h"
#include "CurlInternet.h"
#include "CurlS3Connection.h"
#include "FtpUploader.h"
#include "InternetErrorCodes.h"
#include "InternetErrorTexts.h"
#include "MemoryTextControl.h"
#include "RemoteLocation.h"
#include "RoutineRun.h"
#include "StatusLog.h"
#include "TempFolder.h"
#include "TestPrograms.h"
#include "UploadTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <regex>
#include <utility>

namespace {

namespace fs = std::filesystem;

// Every signed request of the suite goes through this curl binary, not through the connection
// under test, so a signing mistake in the uploader can't confirm itself when an object is read
// back.
const std::string Curl = "/usr/bin/curl";
// The payload hash that Signed sends by default. It fits requests without a body, and both uses
// here, making a bucket and reading an object, are of that kind.
constexpr const char* EmptyHash =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Where the suite's fixtures put the gateway and the certificates of its TLS port.
fs::path Fixtures() {
    // getenv returns null for an unset variable, and a path must not be built from null. An empty
    // path takes its place, which Gateway reads as "no gateway".
    const char* folder = std::getenv("VELLICOR_S3_FIXTURES");
    return folder == nullptr ? fs::path() : fs::path(folder);
}

// The gateway's address and users, from the file its script wrote; empty without one.
std::map<std::string, std::string> Gateway() {
    std::map<std::string, std::string> values;
    // Without this return, an empty folder would leave the relative path gateway/gateway.env,
    // looked up in whatever directory the tests run from.
    if (Fixtures().empty()) {
        return values;
    }
    std::ifstream file(Fixtures() / "gateway" / "gateway.env");
    for (std::string line; std::getline(file, line);) {
        // Splits at the first equals sign only, so a value may hold more of them: "KEY=ab=" gives
        // KEY and "ab=". Lines without one are skipped, and a repeated key keeps its last value.
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return values;
}

// The content depends on size and seed alone, as the standard fixes the sequence of mt19937. A
// test can therefore call this again for the expected bytes instead of keeping them. Each draw
// gives one byte of any value, zero included.
std::string Bytes(std::size_t size, unsigned seed) {
    std::string bytes;
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < size; ++i) {
        bytes += static_cast<char>(random());
    }
    return bytes;
}

// Gives each test a new bucket and an uploader holding the full-access key. Uploads go through the
// uploader, while Signed and Object make and read back through the curl tool, so the two paths
// check each other.
class S3Upload : public testing::Test {
protected:
    void SetUp() override {
        gateway = Gateway();
        // The index operator adds an empty entry for a missing key, so a missing file and a file
        // without the endpoint both end in a skip. It also means that at() in the const helpers
        // finds this key afterwards.
        if (gateway["RGW_ENDPOINT"].empty()) {
            GTEST_SKIP() << "no S3 gateway (tests/support/ceph-gateway.sh) runs for this suite";
        }
        // A bucket of its own for every test.
        bucket = "vellicor-" + std::to_string(std::random_device()() % 1000000000);
        // A PUT on the bucket's own path creates it. If that fails, the assertion ends SetUp and
        // googletest doesn't run the test's body, so no test works against a bucket that isn't
        // there.
        ASSERT_TRUE(Signed({"-X", "PUT", Url("/" + bucket)}));
        uploader.login = gateway["S3_ACCESS_KEY"];
        uploader.password = gateway["S3_SECRET_KEY"];
    }

    std::string Url(const std::string& path) const {
        return "http://" + gateway.at("RGW_ENDPOINT") + path;
    }
    // Path style: the bucket is the first part of the path. The folder is appended as it stands,
    // so it needs its own leading slash and may carry a query such as ?region=us-east-1.
    std::string Location(const std::string& folder = "") const {
        return "s3+http://" + gateway.at("RGW_ENDPOINT") + "/" + bucket + folder;
    }

    // A request of the full-access user, signed by the curl tool.
    bool Signed(std::vector<std::string> arguments, const std::string& hash = EmptyHash) const {
        // The -f option makes curl fail on an HTTP error status; without it a refused request
        // would look like a success. The caller's arguments follow these, the URL last among them.
        std::vector<std::string> words = {
            Curl,          "-sf",
            "--aws-sigv4", "aws:amz:us-east-1:s3",
            "--user",      gateway.at("S3_ACCESS_KEY") + ":" + gateway.at("S3_SECRET_KEY"),
            "-H",          "x-amz-content-sha256: " + hash};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return RunProgram(words);
    }

    // The object at `path` (escaped) and the headers it is served with, in lower case.
    std::string Object(const std::string& path, std::string& headers) const {
        const std::string body = (local.path / "object.body").string();
        const std::string head = (local.path / "object.head").string();
        // The results of an earlier call have to go first. Otherwise a failed request would return
        // the object read before it, and a comparison could pass on old bytes.
        fs::remove(body);
        fs::remove(head);
        // The result is not looked at: a request that fails leaves no body file, and the empty
        // string returned then fails the caller's comparison.
        Signed({"-o", body, "-D", head, Url("/" + bucket + path)});
        headers = fs::exists(head) ? ReadWholeFile(head) : "";
        // Header names have no fixed case in HTTP, so everything is lowered once and callers
        // search in lower case. The parameter is unsigned because tolower is undefined for
        // negative characters, which bytes above 127 can be.
        std::ranges::transform(headers, headers.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return fs::exists(body) ? ReadWholeFile(body) : "";
    }

    // Returns the full path because the uploader's "stored" lines name the file by it. The
    // object's key has only the bare name.
    std::string Local(const std::string& name, const std::string& bytes) {
        WriteWholeFile(local.path / name, bytes);
        return (local.path / name).string();
    }

    std::string Connected(const std::string& server) const {
        return "ZIDUREZ: Connection established.\r\nZIDUREZ: Connected to S3 server " + server +
               ".\r\n";
    }

    // Clears the log first, so that a test can compare the whole text with what this one upload
    // wrote. A temporary name is always asked for, which an S3 target answers with a line of its
    // own.
    bool Upload(std::vector<std::string> files, const std::string& location) {
        control.SetText("");
        uploader.remotePath = location;
        uploader.uploadFiles = std::move(files);
        return uploader.Upload(1, statusLog);
    }

    std::map<std::string, std::string> gateway;
    std::string bucket;
    TempFolder local{"vellicor-s3-local-"};
    CurlInternet internet{ShortTimeouts};
    MemoryTextControl control;
    StatusLog statusLog{control};
    // The status log is built on the control and the uploader on the connection, so each has to be
    // declared after the object it uses.
    CFtpUploader uploader{internet};
};

TEST_F(S3Upload, StoresEveryObjectWholeWithItsHeadersUnderAnyNameAndInEitherStyle) {
    // Each name with the Content-Type expected for its extension. The second is full of characters
    // that matter in a URL or a signature, the third has bytes outside ASCII, and .bin gets the
    // general binary type.
    const std::pair<std::string, std::string> names[] = {
        {"screen.gif", "image/gif"},
        {"a b (1)+'*=.html", "text/html"},
        {"k\xC3\xA4se.txt", "text/plain"},
        {"frame.webp", "image/webp"},
        {"data.bin", "application/octet-stream"},
    };
    std::vector<std::string> files;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        // Size and seed both change with the index, from 20000 bytes with seed 0 to 20004 bytes
        // with seed 4, so two objects stored under each other's names would be noticed.
        files.push_back(Local(names[i].first, Bytes(20000 + i, i)));
    }
    const std::string endpoint = gateway["RGW_ENDPOINT"];
    const std::string port = endpoint.substr(endpoint.find(':'));
    // Path style with a sub-folder and the region, then virtual-host style at the bucket's top.
    const std::pair<std::string, std::string> locations[] = {
        {Location("/www/sub?region=us-east-1"), "/www/sub/"},
        {"s3+http://" + bucket + ".localhost" + port, "/"},
    };
    // The uploader of a run says once that it needs no temporary name.
    std::string saidOnce =
        "ZIDUREZ: The server replaces each stored file whole; the temporary name is not used.\r\n";
    for (const auto& [location, folder] : locations) {
        std::string expected =
            Connected(location.substr(0, location.find('/', 10))) + std::exchange(saidOnce, "");
        for (const std::string& file : files) {
            expected += "ZIDUREZ: " + file + " stored.\r\n";
        }
        EXPECT_TRUE(Upload(files, location)) << location;
        EXPECT_EQ(control.GetText(), expected) << location;
        for (std::size_t i = 0; i < std::size(names); ++i) {
            std::string headers;
            // Only the name is escaped, as the slashes of the folder must stay. Object reads in
            // path style in both rounds, so what was stored by virtual host is found again by the
            // other way of naming the bucket.
            const std::string key = folder + CurlConnection::Escaped(names[i].first);
            EXPECT_EQ(Object(key, headers), Bytes(20000 + i, i)) << key;
            // The line end belongs to the search: a type followed by a parameter such as a charset
            // would not match.
            EXPECT_NE(headers.find("content-type: " + names[i].second + "\r\n"), std::string::npos)
                << key << headers;
            EXPECT_NE(headers.find("cache-control: no-cache\r\n"), std::string::npos) << headers;
        }
    }
}

TEST_F(S3Upload, EachCauseOfARefusalHasItsOwnLineAndThePublishedObjectStays) {
    // The object that every refusal below must leave alone. Without it those checks would mean
    // nothing, hence an assertion that ends the test.
    ASSERT_TRUE(Upload({Local("screen.gif", "last good update")}, Location()));
    // Written over the same local name after the upload, so the key is the same and only the
    // content tells the old object from the new one.
    const std::string picture = Local("screen.gif", "new picture");
    struct Case {
        const char* name;
        std::string key;
        std::string secret;
        std::string location;
        bool wrongHash;
        std::string lines;
    };
    const std::string bucketPath = "/" + bucket;
    // A bad key or a missing bucket already fails on entering the directory. The read-only key and
    // the wrong hash get past that, so the line about the temporary name comes before their
    // failure. Status 403 alone doesn't decide the line: SignatureDoesNotMatch becomes 1326,
    // AccessDenied becomes 5.
    const Case cases[] = {
        {"wrong secret", gateway["S3_ACCESS_KEY"], "wrong-secret", Location(), false,
         "ZIDUREZ: Failed to enter the remote directory: " + bucketPath +
             " [1326: Logon failure: unknown user name or bad password.]\r\n" +
             Block("HTTP/1.1 403 Forbidden\r\nSignatureDoesNotMatch\r\n")},
        {"unknown key", "NOSUCHKEY0000000000", "wrong-secret", Location(), false,
         "ZIDUREZ: Failed to enter the remote directory: " + bucketPath +
             " [1326: Logon failure: unknown user name or bad password.]\r\n" +
             Block("HTTP/1.1 403 Forbidden\r\nInvalidAccessKeyId\r\n")},
        {"missing bucket", gateway["S3_ACCESS_KEY"], gateway["S3_SECRET_KEY"],
         "s3+http://" + gateway["RGW_ENDPOINT"] + "/no-such-bucket/www", false,
         "ZIDUREZ: Failed to enter the remote directory: /no-such-bucket/www [3: The system "
         "cannot find the path specified.]\r\n" +
             Block("HTTP/1.1 404 Not Found\r\nNoSuchBucket\r\n")},
        {"read-only key", gateway["S3_RO_ACCESS_KEY"], gateway["S3_RO_SECRET_KEY"], Location(),
         false,
         "ZIDUREZ: The server replaces each stored file whole; the temporary name is not "
         "used.\r\nZIDUREZ: Failed to store screen.gif on server. [5: Access is denied.]\r\n" +
             Block("HTTP/1.1 403 Forbidden\r\nAccessDenied\r\n")},
        {"wrong payload hash", gateway["S3_ACCESS_KEY"], gateway["S3_SECRET_KEY"], Location(), true,
         "ZIDUREZ: The server replaces each stored file whole; the temporary name is not "
         "used.\r\nZIDUREZ: Failed to store screen.gif on server. [23: Data error [cyclic "
         "redundancy check].]\r\n" +
             Block("HTTP/1.1 400 Bad Request\r\nXAmzContentSHA256Mismatch\r\n")},
    };
    for (const Case& c : cases) {
        // The hash fault is set when the connection is built, so each case has its own. The
        // uploader must be new as well: it mentions the temporary name only once, and the last
        // case expects that line again.
        CurlInternet faulty{ShortTimeouts, {}, {c.wrongHash}};
        CFtpUploader refused{faulty};
        refused.login = c.key;
        refused.password = c.secret;
        refused.remotePath = c.location;
        refused.uploadFiles = {picture};
        control.SetText("");
        refused.Upload(1, statusLog);
        EXPECT_EQ(control.GetText(),
                  Connected(c.location.substr(0, c.location.find('/', 10))) + c.lines)
            << c.name;
        std::string headers;
        // Read with the full-access user's key whatever the case used, so a refused key can't hide
        // a changed object.
        EXPECT_EQ(Object("/screen.gif", headers), "last good update") << c.name;
        EXPECT_EQ(control.GetText().find(gateway["S3_SECRET_KEY"]), std::string::npos) << c.name;
    }
}

TEST_F(S3Upload, ConnectionTestStoresVerifiesAndDeletesItsProbeWithoutARename) {
    CConnectionTest test(internet);
    test.remoteLocation = Location("/www");
    test.login = gateway["S3_ACCESS_KEY"];
    test.password = gateway["S3_SECRET_KEY"];
    // A temporary name is asked for, but the expected log goes straight from storing P.txt to
    // deleting it, with no rename between.
    test.useTempFile = 1;
    std::string summary;
    EXPECT_TRUE(test.Run(statusLog, summary));
    EXPECT_EQ(summary, "The S3 server accepts uploads.");
    const std::string server = Location().substr(0, Location().find('/', 10));
    // The probe's name has sixteen hexadecimal digits that the test can't foresee, so each
    // occurrence is cut down to P before the comparison.
    EXPECT_EQ(std::regex_replace(control.GetText(), std::regex("vlprobe-[0-9a-f]{16}"), "P"),
              "ZIDUREZ: Connected to S3 server " + server +
                  ".\r\nZIDUREZ: P.txt stored.\r\nZIDUREZ: P.txt deleted.\r\n");

    control.SetText("");
    // The same test object runs again with only the password changed, and its verdict must turn
    // from acceptance to a message about the login.
    test.password = "wrong-secret";
    EXPECT_FALSE(test.Run(statusLog, summary));
    EXPECT_EQ(summary, "The S3 server does not accept the login and password. Check them.");
}

TEST_F(S3Upload, ARunOfTheRoutinePublishesTheImageAndTheAnimationOfAnUpdate) {
    ExportJob job;
    job.remoteLocation = Location("/www");
    // The job has one pair of login fields for every kind of target; for S3 they hold the access
    // key and the secret.
    job.ftpLogin = gateway["S3_ACCESS_KEY"];
    job.ftpPassword = gateway["S3_SECRET_KEY"];
    // Returns after the routine's thread has been joined, so the local files no longer change
    // while they are compared with the stored objects.
    const std::string log = RunOneUpdate(job, local);
    for (const char* name : {"screen.gif", "animation.gif"}) {
        EXPECT_NE(log.find("ZIDUREZ: " + local.File(name) + " stored.\r\n"), std::string::npos)
            << log;
        std::string headers;
        EXPECT_EQ(Object(std::string("/www/") + name, headers), ReadWholeFile(local.File(name)))
            << name;
        EXPECT_NE(headers.find("content-type: image/gif\r\n"), std::string::npos) << headers;
    }
}

// Over TLS the gateway's certificate must lead to a trusted authority: the test's, here; the
// system's store does not know it.
TEST_F(S3Upload, OverTlsStoresWithTheTrustedAuthorityAndRefusesAnUnknownOne) {
    const fs::path certificates = Fixtures() / "certificates";
    if (gateway["RGW_TLS_PORT"].empty()) {
        GTEST_SKIP() << "the gateway runs without TLS";
    }
    const std::string location = "s3://127.0.0.1:" + gateway["RGW_TLS_PORT"] + "/" + bucket;
    const std::string picture = Local("screen.gif", "GIF89a over TLS");
    // The trusted round comes first and stores the object. The second differs only in the
    // authority it is given, so its refusal can't come from the key or the bucket.
    for (const bool trusted : {true, false}) {
        CurlInternet secure{ShortTimeouts,
                            {trusted ? (certificates / "ca.pem").string() : "", "", ""}};
        CFtpUploader tls{secure};
        tls.login = gateway["S3_ACCESS_KEY"];
        tls.password = gateway["S3_SECRET_KEY"];
        tls.remotePath = location;
        tls.uploadFiles = {picture};
        control.SetText("");
        EXPECT_EQ(tls.Upload(1, statusLog), trusted) << control.GetText();
        const std::string server = location.substr(0, location.find('/', 10));
        // Both rounds log "Connection established."; the line naming the server is what only the
        // trusted one reaches, so the two lines are checked together.
        EXPECT_EQ(control.GetText().starts_with(Connected(server)), trusted) << control.GetText();
        if (!trusted) {
            EXPECT_EQ(control.GetText(),
                      "ZIDUREZ: Connection established.\r\nZIDUREZ: Unable to connect to S3 "
                      "server " +
                          server + ". " +
                          std::string(
                              InternetErrorTexts::Lookup(InternetError::UnknownCertificateAuthority)
                                  .value_or("")) +
                          "\r\n");
        }
    }
    std::string headers;
    // Read over the plain HTTP port: both ports serve the same bucket, so this shows what the TLS
    // upload left there.
    EXPECT_EQ(Object("/screen.gif", headers), "GIF89a over TLS");
}

// Works on strings alone and stands outside the fixture, so it also runs where no gateway does.
TEST(S3Location, RegionBucketInTheHostAndSigningScope) {
    // The region is found after a path as well as directly after a host. In the last case a slash
    // follows the value, and no region is taken.
    const std::pair<const char*, const char*> regions[] = {
        {"/bucket/www?region=eu-central-1", "eu-central-1"},
        {"host:7480?region=auto", "auto"},
        {"/bucket/www", ""},
        {"/bucket?region=x/www", ""},
    };
    for (const auto& [text, region] : regions) {
        std::string rest = text;
        EXPECT_EQ(RemoteLocation::TakeRegion(rest), region) << text;
    }
    // The first label is the bucket when s3, a label such as s3-eu-west-1, or localhost comes
    // after it. A host that itself begins with s3, another storage host and a bare address name no
    // bucket.
    const std::pair<const char*, const char*> hosts[] = {
        {"pictures.s3.amazonaws.com", "pictures"},
        {"pictures.s3.eu-central-003.backblazeb2.com", "pictures"},
        {"pictures.s3-eu-west-1.amazonaws.com", "pictures"},
        {"pictures.localhost", "pictures"},
        {"s3.amazonaws.com", ""},
        {"0123abcd.r2.cloudflarestorage.com", ""},
        {"127.0.0.1", ""},
    };
    for (const auto& [host, bucket] : hosts) {
        EXPECT_EQ(CurlS3Connection::VirtualHostBucket(host), bucket) << host;
    }
    // The same text that Signed passes to the curl tool, so both sides sign for the same region
    // and service.
    EXPECT_EQ(CurlS3Connection::SigningScope("us-east-1"), "aws:amz:us-east-1:s3");
}

} // namespace
