// Publishing to a WebDAV folder of Apache on loopback: every file read back byte for byte, the
// headers a browser needs, odd names and sub-folders, each cause of a refusal on its own line,
// TLS with the test authority, the connection test and a whole run of the routine.
#include "ApacheDavServer.h"
#include "ConnectionTest.h"
#include "CurlInternet.h"
#include "FtpUploader.h"
#include "MemoryTextControl.h"
#include "RoutineRun.h"
#include "StatusLog.h"
#include "TempFolder.h"
#include "TestPrograms.h"
#include "UploadTestSupport.h"

#include <gtest/gtest.h>
#include <random>
#include <regex>

namespace {

namespace fs = std::filesystem;

// The same size and seed give the same bytes on every call, so the tests produce the expected
// content a second time instead of storing it.
std::string Bytes(std::size_t size, unsigned seed) {
    std::string bytes;
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < size; ++i) {
        bytes += static_cast<char>(random());
    }
    return bytes;
}

// googletest builds the fixture anew for each test, so each has its own server, folder and log.
// The members exist before SetUp runs, also where Apache turns out not to be installed.
class WebDavUpload : public testing::Test {
protected:
    void SetUp() override {
        if (!ApacheDavServer::Installed()) {
            GTEST_SKIP() << "Apache with mod_dav is not installed";
        }
        ASSERT_TRUE(server.Started());
        // The target folder has to exist beforehand: a location whose folder is missing is refused
        // with 404, as one of the refusal cases shows.
        ASSERT_TRUE(server.MakeFolder("www/sub"));
        // The user who may store. The tests also use "reader", who has the same password but is
        // refused when storing.
        uploader.login = "writer";
        uploader.password = "secret";
    }

    std::string Local(const std::string& name, const std::string& bytes) {
        WriteWholeFile(local.path / name, bytes);
        return (local.path / name).string();
    }

    std::string Location(const std::string& folder = "/www/sub") const {
        return "dav+http://" + server.Address() + folder;
    }

    // Names the server by scheme and address only, so the same two lines fit every folder used
    // with this fixture.
    std::string Connected() const {
        return "ZIDUREZ: Connection established.\r\nZIDUREZ: Connected to WebDAV server "
               "dav+http://" +
               server.Address() + ".\r\n";
    }

    // Clears the log so that it holds this upload alone. The flag chooses between storing under
    // vltemp.tmp with a move afterwards and storing straight under the final name.
    bool Upload(std::vector<std::string> files, std::uint8_t useTempFile,
                const std::string& location) {
        control.SetText("");
        uploader.remotePath = location;
        uploader.uploadFiles = std::move(files);
        return uploader.Upload(useTempFile, statusLog);
    }

    ApacheDavServer server;
    TempFolder local{"vellicor-dav-local-"};
    CurlInternet internet{ShortTimeouts};
    MemoryTextControl control;
    StatusLog statusLog{control};
    CFtpUploader uploader{internet};
};

TEST_F(WebDavUpload, StoresEveryFileWholeWithItsTypeUnderAnyNameAndReplacesThePublishedOne) {
    const std::string names[] = {"screen.gif", "a b (1)+'*=.html", "k\xC3\xA4se.txt", "data.bin"};
    // The order matters for the statuses checked at the end. The first round creates the files
    // through the temporary name, and the second then replaces them directly, which the server
    // answers with 204 instead of 201.
    for (const std::uint8_t temp : {1, 0}) {
        std::vector<std::string> files;
        std::string expected = Connected();
        for (std::size_t i = 0; i < std::size(names); ++i) {
            // The seeds are 10 to 13 in the first round and 0 to 3 in the second, with the same
            // sizes. A file left over from the first round would therefore fail the comparison by
            // its content.
            files.push_back(Local(names[i], Bytes(30000 + i, temp * 10 + i)));
            expected += "ZIDUREZ: " + files.back() + " stored.\r\n";
        }
        EXPECT_TRUE(Upload(files, temp, Location())) << int{temp};
        EXPECT_EQ(control.GetText(), expected) << int{temp};
        for (std::size_t i = 0; i < std::size(names); ++i) {
            EXPECT_EQ(ReadWholeFile(server.Root() / "www" / "sub" / names[i]),
                      Bytes(30000 + i, temp * 10 + i))
                << names[i];
        }
    }
    // The last move took the temporary file away, and the second round never made one.
    EXPECT_FALSE(fs::exists(server.Root() / "www" / "sub" / "vltemp.tmp"));
    const std::string log = server.RequestLog();
    // Under the temporary name the type follows .tmp, not the picture, so it is the general binary
    // one. The status is 201 because no file of that name was there before.
    EXPECT_NE(log.find("PUT /www/sub/vltemp.tmp 201 application/octet-stream no-cache"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("MOVE /www/sub/vltemp.tmp 201"), std::string::npos) << log;
    // These lines come from the direct round: the type now follows the file's own name, and 204
    // means that an existing file was replaced.
    EXPECT_NE(log.find("PUT /www/sub/screen.gif 204 image/gif no-cache"), std::string::npos) << log;
    EXPECT_NE(log.find("PUT /www/sub/a b (1)+'*=.html 204 text/html no-cache"), std::string::npos)
        << log;
    // The server's log writes bytes outside ASCII as backslash escapes, so the text searched for
    // holds a real backslash and not the bytes themselves.
    EXPECT_NE(log.find("PUT /www/sub/k\\xc3\\xa4se.txt 204 text/plain no-cache"), std::string::npos)
        << log;
}

TEST_F(WebDavUpload, EachCauseOfARefusalHasItsOwnLineAndThePublishedFileStays) {
    // Put straight into the server's folder, so the published file doesn't depend on an upload
    // that worked.
    server.WriteFile("www/screen.gif", "last good update");
    const std::string picture = Local("screen.gif", "new picture");
    struct Case {
        const char* name;
        // User and password in one string, separated by a colon.
        std::string login;
        std::string location;
        std::string lines;
    };
    // The wrong password, the missing folder and the control character fail on entering the
    // directory. The read-only user gets past that and fails on the first store, so the line names
    // vltemp.tmp and not the picture. The control character's case has an empty block, as no
    // answer of the server goes with it.
    const Case cases[] = {
        {"wrong password", "writer:wrong", Location("/www"),
         "ZIDUREZ: Failed to enter the remote directory: /www [1326: Logon failure: unknown user "
         "name or bad password.]\r\n" +
             Block("HTTP/1.1 401 Unauthorized\r\n")},
        {"missing folder", "writer:secret", Location("/none/www"),
         "ZIDUREZ: Failed to enter the remote directory: /none/www [3: The system cannot find "
         "the path specified.]\r\n" +
             Block("HTTP/1.1 404 Not Found\r\n")},
        {"read-only user", "reader:secret", Location("/www"),
         "ZIDUREZ: Failed to store vltemp.tmp on server. [5: Access is denied.]\r\n" +
             Block("HTTP/1.1 403 Forbidden\r\n")},
        {"control character", "writer:secret", Location("/www/a\tb"),
         "ZIDUREZ: Failed to enter the remote directory: /www/a\tb [87: The parameter is "
         "incorrect.]\r\n" +
             Block("")},
    };
    for (const Case& c : cases) {
        // "writer:wrong" has its colon at 6, which gives the user "writer" and the password
        // "wrong".
        const std::size_t colon = c.login.find(':');
        uploader.login = c.login.substr(0, colon);
        uploader.password = c.login.substr(colon + 1);
        // The result is left alone; the exact log and the untouched file decide each case.
        Upload({picture}, 1, c.location);
        EXPECT_EQ(control.GetText(), Connected() + c.lines) << c.name;
        EXPECT_EQ(ReadWholeFile(server.Root() / "www" / "screen.gif"), "last good update")
            << c.name;
        EXPECT_EQ(control.GetText().find("secret"), std::string::npos) << c.name;
    }
}

TEST_F(WebDavUpload, NoServerAndNoHttpAreTheConnectionLinesOfToday) {
    uploader.remotePath = "dav+http://127.0.0.1:1/www";
    uploader.uploadFiles = {};
    // A server that can't be reached makes the whole upload false, even with no file to store. A
    // store that is refused on a working connection is counted as a failed file instead.
    EXPECT_FALSE(uploader.Upload(0, statusLog));
    EXPECT_EQ(control.GetText(),
              "ZIDUREZ: Connection established.\r\nZIDUREZ: Unable to connect to WebDAV server "
              "dav+http://127.0.0.1:1. The attempt to connect to the server failed.\r\n");
}

TEST_F(WebDavUpload, ConnectionTestStoresVerifiesRenamesAndDeletesItsProbe) {
    CConnectionTest test(internet);
    // The space at the end is on purpose: the location must work as if it weren't there, and the
    // folder is named without it in the last message below.
    test.remoteLocation = Location("/www") + " ";
    test.login = "writer";
    test.password = "secret";
    // With a temporary name the probe takes the full path of a real upload: stored as .tmp,
    // renamed to .txt and deleted under its new name.
    test.useTempFile = 1;
    std::string summary;
    EXPECT_TRUE(test.Run(statusLog, summary));
    EXPECT_EQ(summary, "The WebDAV server accepts uploads.");
    // The digits of the probe's name differ from run to run, so each occurrence becomes P before
    // the log is compared.
    EXPECT_EQ(std::regex_replace(control.GetText(), std::regex("vlprobe-[0-9a-f]{16}"), "P"),
              "ZIDUREZ: Connected to WebDAV server dav+http://" + server.Address() +
                  ".\r\nZIDUREZ: P.tmp stored.\r\nZIDUREZ: P.tmp renamed to P.txt.\r\n"
                  "ZIDUREZ: P.txt deleted.\r\n");
    // Only the sub-folder of the fixture is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(server.Root() / "www"), {}), 1);

    control.SetText("");
    test.password = "wrong";
    EXPECT_FALSE(test.Run(statusLog, summary));
    EXPECT_EQ(summary, "The WebDAV server does not accept the login and password. Check them.");

    // The reader's password is right, so this run gets past the login and fails on the store. The
    // summary has to tell that apart from a wrong password.
    test.login = "reader";
    test.password = "secret";
    EXPECT_FALSE(test.Run(statusLog, summary));
    EXPECT_EQ(summary, "The WebDAV server accepts the login, but does not let this user store "
                       "files in /www.");
}

TEST_F(WebDavUpload, ARunOfTheRoutinePublishesTheImageAndTheAnimationOfAnUpdate) {
    ExportJob job;
    job.remoteLocation = Location();
    job.ftpLogin = "writer";
    job.ftpPassword = "secret";
    // The routine's thread has ended when this returns, so the local files are complete and can be
    // compared with the published ones.
    const std::string log = RunOneUpdate(job, local);
    for (const char* name : {"screen.gif", "animation.gif"}) {
        EXPECT_NE(log.find("ZIDUREZ: " + local.File(name) + " stored.\r\n"), std::string::npos)
            << log;
        // Read from the server's own folder and not over HTTP, so the comparison doesn't rely on
        // the connection under test.
        EXPECT_EQ(ReadWholeFile(server.Root() / "www" / "sub" / name),
                  ReadWholeFile(local.File(name)))
            << name;
    }
}

// Digest authentication answers the first request of a store too: the body is sent again.
TEST(WebDavDigest, StoresAndMovesWithDigestAuthentication) {
    if (!ApacheDavServer::Installed()) {
        GTEST_SKIP() << "Apache with mod_dav is not installed";
    }
    // The first two values are the certificate and its key, left empty for plain HTTP; the third
    // turns on Digest authentication.
    ApacheDavServer server({{}, {}, true});
    ASSERT_TRUE(server.Started());
    TempFolder local("vellicor-dav-local-");
    WriteWholeFile(local.path / "screen.gif", Bytes(70000, 3));
    CurlInternet internet{ShortTimeouts};
    MemoryTextControl control;
    StatusLog statusLog{control};
    CFtpUploader uploader{internet};
    uploader.login = "writer";
    uploader.password = "secret";
    uploader.uploadFiles = {(local.path / "screen.gif").string()};
    // Covers both ways of storing: the first round must authenticate a PUT and a MOVE, the second
    // only the PUT onto the final name.
    for (const std::uint8_t temp : {1, 0}) {
        control.SetText("");
        // Every upload takes the location afresh.
        uploader.remotePath = "dav+http://" + server.Address();
        EXPECT_TRUE(uploader.Upload(temp, statusLog));
        EXPECT_TRUE(
            control.GetText().ends_with("ZIDUREZ: " + uploader.uploadFiles[0] + " stored.\r\n"))
            << control.GetText();
        EXPECT_EQ(ReadWholeFile(server.Root() / "screen.gif"), Bytes(70000, 3));
    }
    // The same uploader goes on with a wrong password, so the logins that worked before must not
    // carry it through.
    uploader.password = "wrong";
    uploader.remotePath = "dav+http://" + server.Address();
    control.SetText("");
    uploader.Upload(0, statusLog);
    EXPECT_NE(control.GetText().find("[1326: Logon failure: unknown user name or bad password.]"),
              std::string::npos)
        << control.GetText();
}

// One set of certificates for the TLS tests: made once, as openssl takes a while.
class DavCertificates : public testing::Environment {
public:
    // Usable only between SetUp and TearDown, as the pointer is null before and after.
    static fs::path Folder() { return folder->path; }
    void SetUp() override {
        folder = std::make_unique<TempFolder>("vellicor-dav-certificates-");
        // The result is kept instead of being asserted here. Only the TLS test asks for it, so the
        // others still run when the certificates can't be made.
        made = MakeTestCertificates(Folder());
        // The service user reads the key.
        fs::permissions(Folder(), fs::perms::others_exec, fs::perm_options::add);
        for (const auto& entry : fs::directory_iterator(Folder())) {
            fs::permissions(entry.path(), fs::perms::others_read, fs::perm_options::add);
        }
    }
    // Lets go of the folder while the test program is still in order, instead of leaving it to the
    // destruction of static objects.
    void TearDown() override { folder.reset(); }
    static bool made;

private:
    static std::unique_ptr<TempFolder> folder;
};
bool DavCertificates::made = false;
std::unique_ptr<TempFolder> DavCertificates::folder;
// Registers the environment while static objects are set up, before the tests start. googletest
// owns the object from then on and deletes it, so nothing here may. The variable exists only to
// make the call happen.
const auto* const certificates = testing::AddGlobalTestEnvironment(new DavCertificates);

TEST(WebDavOverTls, StoresWithTheTrustedAuthorityAndRefusesAnUntrustedCertificate) {
    if (!ApacheDavServer::Installed()) {
        GTEST_SKIP() << "Apache with mod_dav is not installed";
    }
    ASSERT_TRUE(DavCertificates::made);
    TempFolder local("vellicor-dav-local-");
    WriteWholeFile(local.path / "screen.gif", "GIF89a over TLS");
    // The client trusts the same authority in both rounds; only the certificate shown by the
    // server changes. A new server is started for each, as it takes its certificate when it is
    // built.
    for (const std::string name : {"server", "untrusted"}) {
        ApacheDavServer server({DavCertificates::Folder() / (name + ".pem"),
                                DavCertificates::Folder() / (name + ".key")});
        ASSERT_TRUE(server.Started()) << name;
        CurlInternet internet{ShortTimeouts,
                              {(DavCertificates::Folder() / "ca.pem").string(), "", ""}};
        MemoryTextControl control;
        StatusLog statusLog{control};
        CFtpUploader uploader{internet};
        // The scheme dav is the one over TLS, while dav+http in the other tests is plain HTTP.
        uploader.remotePath = "dav://" + server.Address();
        uploader.login = "writer";
        uploader.password = "secret";
        uploader.uploadFiles = {(local.path / "screen.gif").string()};
        const bool trusted = name == "server";
        EXPECT_EQ(uploader.Upload(1, statusLog), trusted);
        // This line is looked for by itself because it names the server and appears only once the
        // certificate has been accepted.
        const std::string connected =
            "ZIDUREZ: Connected to WebDAV server dav://" + server.Address() + ".\r\n";
        EXPECT_EQ(control.GetText().find(connected) != std::string::npos, trusted)
            << control.GetText();
        if (trusted) {
            EXPECT_EQ(ReadWholeFile(server.Root() / "screen.gif"), "GIF89a over TLS");
        } else {
            EXPECT_NE(control.GetText().find("Unable to connect to WebDAV server"),
                      std::string::npos)
                << control.GetText();
        }
    }
}

} // namespace
