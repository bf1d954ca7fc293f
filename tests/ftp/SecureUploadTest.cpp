// Uploads over FTP with explicit TLS to pyftpdlib and over SFTP to OpenSSH, both on loopback:
// the files arrive, the log reads as for plain FTP, and a server whose certificate or host key
// does not verify is never talked to.
#include "ConnectionTest.h"
#include "CurlInternet.h"
#include "FtpTestServer.h"
#include "FtpUploader.h"
#include "MemoryTextControl.h"
#include "SshTestServer.h"
#include "StatusLog.h"
#include "TempFolder.h"
#include "TestPrograms.h"
#include "UploadTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <regex>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The seed is fixed, so each call gives the same bytes at every run, and a shorter result is the
// start of a longer one. Only the low byte of each number drawn is kept.
std::string RandomBytes(std::size_t size) {
    std::string bytes;
    std::mt19937 random(11);
    for (std::size_t i = 0; i < size; ++i) {
        bytes += static_cast<char>(random());
    }
    return bytes;
}

// The whole log of a run that ends while connecting. The text names passive mode whatever the
// fixture's flag says, so it fits only tests that leave passive at its default of true.
std::string Refused(const std::string& server, const std::string& text) {
    return "ZIDUREZ: Connection established.\r\nZIDUREZ: Unable to connect to FTP server " +
           server + " in passive mode. " + text + "\r\n";
}

// A local folder for the files to upload, and one uploader with its log.
class UploadFixture {
protected:
    UploadFixture() : local("vellicor-secure-local-") {}

    // Returns the full path, because that is how the log names a local file: "ZIDUREZ: <path>
    // stored."
    std::string LocalFile(const std::string& name, const std::string& bytes) {
        WriteWholeFile(local.path / name, bytes);
        return (local.path / name).string();
    }
    // Each call makes a new uploader, but all runs append to the one statusLog. A test that
    // uploads twice therefore expects both runs in Log(), or clears the control in between. With
    // useTempFile at 1 a file is stored as vltemp.tmp and then renamed to its own name.
    bool Upload(CurlInternet& internet, const std::string& remote, std::vector<std::string> files,
                std::uint8_t useTempFile = 0) {
        CFtpUploader uploader{internet};
        uploader.remotePath = remote;
        uploader.login = login;
        uploader.password = password;
        uploader.uploadFiles = std::move(files);
        uploader.passiveMode = passive ? 1 : 0;
        return uploader.Upload(useTempFile, statusLog);
    }
    std::string Log() const { return control.GetText(); }
    // Runs the connection test with the fixture's login; the log is the probe's, its name made
    // the same at every run.
    std::string ConnectionTestSummary(CurlInternet& internet, const std::string& remote) {
        CConnectionTest test{internet};
        test.remoteLocation = remote;
        test.login = login;
        test.password = password;
        test.passiveMode = passive ? 1 : 0;
        test.useTempFile = 1;
        std::string summary;
        test.Run(statusLog, summary);
        // The probe's name has 16 hex digits that change: "vlprobe-0123456789abcdef.tmp" becomes
        // "vlprobe.tmp", which ProbeLines can match. The result is written back to the control, so
        // Log() returns the adjusted text from here on.
        control.SetText(std::regex_replace(Log(), std::regex("vlprobe-[0-9a-f]{16}"), "vlprobe"));
        return summary;
    }
    // The three steps of a probe in their order. The rename is among them because
    // ConnectionTestSummary sets useTempFile to 1.
    static constexpr const char* ProbeLines = "ZIDUREZ: vlprobe.tmp stored.\r\n"
                                              "ZIDUREZ: vlprobe.tmp renamed to vlprobe.txt.\r\n"
                                              "ZIDUREZ: vlprobe.txt deleted.\r\n";
    // Reads passive when called, so the flag must already have the value the run used. The result
    // is two lines; the connection tests cut off the first, which the probe does not log.
    std::string Connected(const std::string& server) const {
        return "ZIDUREZ: Connection established.\r\nZIDUREZ: Connected to FTP server " + server +
               (passive ? " in passive mode.\r\n" : " in active mode.\r\n");
    }

    TempFolder local;
    // The FTP tests rely on two accounts of the test server: "writer" may store files, "reader"
    // may log in but not store. The SFTP fixture replaces both login and password in its SetUp.
    std::string login = "writer";
    std::string password = "secret";
    bool passive = true;
    // Must stay declared before statusLog, which is bound to it on construction: members are
    // initialized in the order of their declaration.
    MemoryTextControl control;
    StatusLog statusLog{control};
};

// One set of certificates for all the TLS tests: made once, as openssl takes a while.
class Certificates : public testing::Environment {
public:
    // Valid only between SetUp and TearDown, as folder is null outside them. TlsServer and
    // TrustingTestAuthority call this, so they may be used in fixtures and test bodies but not to
    // initialize globals.
    static fs::path Folder() { return folder->path; }
    // A failure is only recorded in made. The TLS fixtures assert it, while the SFTP tests, which
    // need no certificates, run all the same.
    void SetUp() override {
        folder = std::make_unique<TempFolder>("vellicor-certificates-");
        made = MakeTestCertificates(Folder());
    }
    void TearDown() override { folder.reset(); }
    static bool made;

private:
    static std::unique_ptr<TempFolder> folder;
};
bool Certificates::made = false;
std::unique_ptr<TempFolder> Certificates::folder;
// The variable exists for the sake of its initializer, which registers the environment before the
// tests are run. GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const certificates = testing::AddGlobalTestEnvironment(new Certificates);

// Takes the base name of a pair written by MakeTestCertificates: "expired" selects expired.pem and
// expired.key.
FtpTestServer::Options TlsServer(const std::string& certificate) {
    FtpTestServer::Options options;
    options.tlsCertificate = Certificates::Folder() / (certificate + ".pem");
    options.tlsKey = Certificates::Folder() / (certificate + ".key");
    return options;
}

// Only the authority's file is set; the two empty strings are the places of the known-hosts file
// and the user's key, which SftpUpload::Internet fills instead.
CurlTrust TrustingTestAuthority() {
    return {(Certificates::Folder() / "ca.pem").string(), "", ""};
}

// Runs each of its tests twice, with the parameter as the passive flag. The server and the client
// are members, so they are built before SetUp looks at whether the certificates were made.
class FtpsUpload : public UploadFixture, public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        passive = GetParam();
        // A fatal failure in SetUp keeps the test body from running, so the tests themselves need
        // not check the server again.
        ASSERT_TRUE(Certificates::made);
        ASSERT_TRUE(server.Started());
        fs::create_directories(server.Root() / "pub");
    }
    FtpTestServer server{TlsServer("server")};
    CurlInternet internet{ShortTimeouts, TrustingTestAuthority()};
};

// The lambda gives the runs readable names, such as
// Modes/FtpsUpload.ConcurrentUploadsArriveWhole/Active.
INSTANTIATE_TEST_SUITE_P(Modes, FtpsUpload, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Passive" : "Active"; });

TEST_P(FtpsUpload, FilesAreStoredAndRenamedOverTlsWithTheLogOfFtp) {
    // The old content is longer than the new, 13 bytes against 6, so a file that was overwritten
    // in place without being cut short would fail the comparison below.
    WriteWholeFile(server.Root() / "pub/anim.gif", "old animation");
    const std::string picture = RandomBytes(200000);
    const std::string a = LocalFile("picture.gif", picture);
    const std::string b = LocalFile("anim.gif", "GIF89a");
    const std::string location = "ftps://" + server.Address();
    EXPECT_TRUE(Upload(internet, location + "/pub", {a}));
    // The second run goes through the temporary name and has to replace the anim.gif that is
    // already on the server.
    EXPECT_TRUE(Upload(internet, location + "/pub", {b}, 1));
    EXPECT_EQ(Log(), Connected(location) + "ZIDUREZ: " + a + " stored.\r\n" + Connected(location) +
                         "ZIDUREZ: " + b + " stored.\r\n");
    const std::string stored = ReadWholeFile(server.Root() / "pub/picture.gif");
    EXPECT_EQ(stored.size(), picture.size());
    // Compared as a bool so that a mismatch does not print 200000 bytes of binary data; the size
    // check before it reports a file cut short.
    EXPECT_TRUE(stored == picture);
    EXPECT_EQ(ReadWholeFile(server.Root() / "pub/anim.gif"), "GIF89a");
    EXPECT_FALSE(fs::exists(server.Root() / "pub/vltemp.tmp"));
}

TEST_P(FtpsUpload, ConnectionTestStoresItsProbeOverTls) {
    const std::string location = "ftps://" + server.Address();
    EXPECT_EQ(ConnectionTestSummary(internet, location + "/pub"),
              std::string("The FTP server accepts uploads in ") + (passive ? "passive" : "active") +
                  " mode.");
    const std::string connected = Connected(location);
    // Dropping everything up to the first line feed removes "Connection established." and leaves
    // the "Connected to FTP server" line, which the probe does log.
    EXPECT_EQ(Log(), connected.substr(connected.find('\n') + 1) + ProbeLines);
    EXPECT_TRUE(fs::is_empty(server.Root() / "pub"));
}

// Uploads at the same time keep the server busy, so that the end of a file is still in its
// buffers when the client closes the data connection: all of it must arrive.
TEST_P(FtpsUpload, ConcurrentUploadsArriveWhole) {
    const std::string picture = RandomBytes(300000);
    const std::string a = LocalFile("picture.gif", picture);
    const std::string location = "ftps://" + server.Address() + "/pub/";
    // All threads send the same local file, so each needs a remote folder of its own, "0" to "7",
    // to keep the copies apart.
    for (int i = 0; i < 8; ++i) {
        fs::create_directories(server.Root() / "pub" / std::to_string(i));
    }
    std::vector<std::thread> threads;
    std::atomic<int> stored{0};
    for (int i = 0; i < 8; ++i) {
        // The loop variable is captured by value because the loop moves on while the thread runs.
        // The other captures are references: the strings and the passive flag are only read, and
        // stored is atomic.
        threads.emplace_back([&, i] {
            // Client, control, log and uploader belong to the thread, so no two uploads share a
            // connection or mix their lines in one log.
            CurlInternet own{ShortTimeouts, TrustingTestAuthority()};
            MemoryTextControl ownControl;
            StatusLog ownLog{ownControl};
            CFtpUploader uploader{own};
            uploader.remotePath = location + std::to_string(i);
            uploader.login = "writer";
            uploader.password = "secret";
            uploader.passiveMode = passive ? 1 : 0;
            uploader.uploadFiles = {a};
            // The result of Upload alone is not enough, as it is also true when the server refuses
            // a file. The count goes up by one only if the thread's log also ends with the line
            // for a stored file.
            stored +=
                uploader.Upload(0, ownLog) && ownControl.GetText().ends_with(a + " stored.\r\n");
        });
    }
    // The threads must be joined before stored is read and before the locals they refer to go
    // away; destroying a std::thread that is still joinable ends the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(stored, 8);
    for (int i = 0; i < 8; ++i) {
        const std::string copy =
            ReadWholeFile(server.Root() / "pub" / std::to_string(i) / "picture.gif");
        EXPECT_EQ(copy.size(), picture.size()) << i;
        EXPECT_TRUE(copy == picture) << i;
    }
}

// The login succeeds and only the store is refused. Upload still returns true: a refused file is
// reported in the log and does not count as a failed run.
TEST_P(FtpsUpload, RefusalsOverTlsShowTheServersReply) {
    const std::string a = LocalFile("a.gif", "a");
    login = "reader";
    EXPECT_TRUE(Upload(internet, "ftps://" + server.Address() + "/pub", {a}));
    EXPECT_EQ(Log(), Connected("ftps://" + server.Address()) +
                         "ZIDUREZ: Failed to store a.gif on server. [12003]\r\n" +
                         Block("550 Not enough privileges.\r\n"));
}

// Holds no server or client of its own, because each test pairs different certificates with
// different trust.
class FtpsTrust : public UploadFixture, public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Certificates::made); }
};

// Every case must end in the connecting phase with the text for its own cause, leaving the
// server's folder empty.
TEST_F(FtpsTrust, CertificateThatDoesNotVerifyEndsTheConnectionBeforeTheLogin) {
    // The base name of the server's certificate, whether the client trusts the test's authority,
    // and the text the log must show.
    struct Case {
        const char* certificate;
        bool testAuthority;
        const char* text;
    };
    // Each case breaks one thing: "wrong-name" is issued for other.invalid and not for the
    // address, "expired" ran out a day before it was made, "untrusted" is signed by the second
    // authority, and "server" is good but meets a client without the test's authority.
    const Case cases[] = {
        {"wrong-name", true,
         "SSL certificate common name (host name field) is incorrect for example, if you entered "
         "www.server.com and the common name on the certificate says www.different.com."},
        {"expired", true,
         "SSL certificate date that was received from the server is bad. The certificate is "
         "expired."},
        {"untrusted", true,
         "The function is unfamiliar with the Certificate Authority that generated the server's "
         "certificate."},
        // The system's store knows nothing of the test's authority.
        {"server", false,
         "The function is unfamiliar with the Certificate Authority that generated the server's "
         "certificate."},
    };
    for (const Case& c : cases) {
        FtpTestServer server{TlsServer(c.certificate)};
        ASSERT_TRUE(server.Started());
        CurlInternet internet{ShortTimeouts,
                              c.testAuthority ? TrustingTestAuthority() : CurlTrust{}};
        // The control outlives the loop's turn, so the lines of the previous case have to go
        // before the whole log is compared.
        control.SetText("");
        const std::string location = "ftps://" + server.Address();
        EXPECT_FALSE(Upload(internet, location + "/", {LocalFile("a.gif", "a")}));
        EXPECT_EQ(Log(), Refused(location, c.text)) << c.certificate;
        EXPECT_TRUE(fs::is_empty(server.Root())) << c.certificate;
        // Exactly one session shows that the client did reach the server and did not connect again
        // after the refusal.
        EXPECT_EQ(server.SessionCount(), 1) << c.certificate;
    }
}

// Neither side falls back to plain FTP: the password never travels in the clear.
TEST_F(FtpsTrust, NoSideFallsBackToPlainFtp) {
    FtpTestServer plain;
    ASSERT_TRUE(plain.Started());
    CurlInternet internet{ShortTimeouts, TrustingTestAuthority()};
    const std::string location = "ftps://" + plain.Address();
    EXPECT_FALSE(Upload(internet, location + "/", {LocalFile("a.gif", "a")}));
    EXPECT_EQ(Log(), Refused(location,
                             "An extended error was returned from the server. This is typically a "
                             "string or buffer containing a verbose error message. Call "
                             "InternetGetLastResponseInfo to retrieve the error text."));
    EXPECT_TRUE(fs::is_empty(plain.Root()));

    FtpTestServer secure{TlsServer("server")};
    ASSERT_TRUE(secure.Started());
    control.SetText("");
    // The reverse case: an address without a scheme means plain FTP, here to a server set up for
    // TLS. The refusal comes at the user name, hence the different text.
    EXPECT_FALSE(Upload(internet, secure.Address() + "/", {LocalFile("a.gif", "a")}));
    EXPECT_EQ(Log(), Refused(secure.Address(),
                             "The request to connect and log on to an FTP server could not be "
                             "completed because the supplied user name is incorrect."));
    EXPECT_TRUE(fs::is_empty(secure.Root()));
}

// No server is needed, as the scheme alone decides. The log still opens with "Connection
// established.", just as for a connection that fails.
TEST_F(FtpsTrust, SchemeThatIsNotSpokenIsRefused) {
    CurlInternet internet{ShortTimeouts};
    EXPECT_FALSE(Upload(internet, "http://127.0.0.1:1/pub", {}));
    EXPECT_EQ(Log(), Refused("http://127.0.0.1:1",
                             "The URL scheme could not be recognized, or is not supported."));
}

class SftpUpload : public UploadFixture, public testing::Test {
protected:
    // The server admits only the user who runs the tests, and only by key, so the password stays
    // empty. The remote folder www is an absolute path on this computer, since the server shows
    // the whole file system.
    void SetUp() override {
        ASSERT_TRUE(ssh.Started());
        login = SshTestServer::UserName();
        password = "";
        www = ssh.Folder() / "www";
        fs::create_directories(www);
    }
    // The user's key is always the accepted one; tests vary the known-hosts file to change what
    // the client thinks of the host.
    CurlInternet Internet(const fs::path& knownHosts) {
        return CurlInternet{ShortTimeouts, {"", knownHosts.string(), ssh.IdentityFile().string()}};
    }
    std::string Location() const { return "sftp://" + ssh.Address(); }

    SshTestServer ssh;
    fs::path www;
};

TEST_F(SftpUpload, FilesAreStoredAndRenamedOverTheOldOnesWithTheLogOfFtp) {
    CurlInternet internet = Internet(ssh.KnownHosts());
    WriteWholeFile(www / "anim.gif", "old animation");
    const std::string picture = RandomBytes(300000);
    const std::string a = LocalFile("picture.gif", picture);
    const std::string b = LocalFile("anim.gif", "GIF89a");
    // Spaces and both kinds of quotes must come through the rename from vltemp.tmp unchanged.
    const std::string c = LocalFile("it's a \"new\" name.gif", "new");
    EXPECT_TRUE(Upload(internet, Location() + www.string(), {a}));
    // The remote folder is given with a slash at its end here and without one above; both must
    // lead to the same place.
    EXPECT_TRUE(Upload(internet, Location() + www.string() + "/", {b, c}, 1));
    EXPECT_EQ(Log(), Connected(Location()) + "ZIDUREZ: " + a + " stored.\r\n" +
                         Connected(Location()) + "ZIDUREZ: " + b + " stored.\r\nZIDUREZ: " + c +
                         " stored.\r\n");
    EXPECT_TRUE(ReadWholeFile(www / "picture.gif") == picture);
    EXPECT_EQ(ReadWholeFile(www / "anim.gif"), "GIF89a");
    EXPECT_EQ(ReadWholeFile(www / "it's a \"new\" name.gif"), "new");
    EXPECT_FALSE(fs::exists(www / "vltemp.tmp"));
}

// Over SFTP there are no modes to try or to name.
TEST_F(SftpUpload, ConnectionTestStoresItsProbeAndFindsAMissingDirectory) {
    CurlInternet internet = Internet(ssh.KnownHosts());
    EXPECT_EQ(ConnectionTestSummary(internet, Location() + www.string()),
              "The FTP server accepts uploads.");
    // Although the summary names no mode, the log line keeps the wording of FTP and still says "in
    // passive mode".
    const std::string connected = Connected(Location());
    EXPECT_EQ(Log(), connected.substr(connected.find('\n') + 1) + ProbeLines);
    EXPECT_TRUE(fs::is_empty(www));

    control.SetText("");
    EXPECT_EQ(ConnectionTestSummary(internet, Location() + www.string() + "/none"),
              "The FTP server accepts the login, but the remote directory " + www.string() +
                  "/none cannot be entered. Check the remote location.");
}

TEST_F(SftpUpload, FailuresNameTheirFileAndTheOthersGoOn) {
    CurlInternet internet = Internet(ssh.KnownHosts());
    // A folder with the name of a file to upload: storing vltemp.tmp works, but the rename cannot
    // replace the folder.
    fs::create_directory(www / "taken");
    const std::string missing = (local.path / "missing.gif").string();
    const std::string taken = LocalFile("taken", "t");
    const std::string a = LocalFile("a.gif", "a");
    // The first file fails on this computer, the second at the rename, and the third must still
    // arrive. The run counts as successful, as it connected and entered the directory.
    EXPECT_TRUE(Upload(internet, Location() + www.string(), {missing, taken, a}, 1));
    // The server's status, in libcurl's words, stands for the reply of an FTP server.
    EXPECT_EQ(Log(), Connected(Location()) +
                         "ZIDUREZ: Failed to store vltemp.tmp on server. [2: The system cannot "
                         "find the file specified.]\r\n" +
                         Block("") + "ZIDUREZ: " + missing +
                         " does not exist on this computer.\r\n" +
                         "ZIDUREZ: Failed to rename vltemp.tmp to taken on server. [12003]\r\n" +
                         Block("rename command failed: Operation failed\r\n") + "ZIDUREZ: " + a +
                         " stored.\r\n");
    EXPECT_EQ(ReadWholeFile(www / "a.gif"), "a");
    EXPECT_TRUE(fs::is_directory(www / "taken"));
}

TEST_F(SftpUpload, DirectoryThatIsMissingOrAFileEndsTheRun) {
    CurlInternet internet = Internet(ssh.KnownHosts());
    WriteWholeFile(www / "file", "f");
    const std::string a = LocalFile("a.gif", "a");
    // Neither a path that does not exist nor a regular file can be entered. In contrast to a
    // single failed file, this makes Upload return false before anything is sent.
    for (const fs::path& directory : {www / "none", www / "file"}) {
        control.SetText("");
        EXPECT_FALSE(Upload(internet, Location() + directory.string(), {a}));
        const std::string failed =
            "ZIDUREZ: Failed to enter the remote directory: " + directory.string() + " [12003]\r\n";
        // Only the start of the log is compared, up to and including the failure line; what
        // follows it is left open. A log that is too short also fails, as substr then returns less
        // than expected.
        EXPECT_EQ(Log().substr(0, Connected(Location()).size() + failed.size()),
                  Connected(Location()) + failed);
    }
    EXPECT_FALSE(fs::exists(www / "a.gif"));
}

TEST_F(SftpUpload, HostKeyThatDoesNotVerifyEndsTheConnectionBeforeTheLogin) {
    const std::string unknown = "The function is unfamiliar with the Certificate Authority that "
                                "generated the server's certificate.";
    // The first file has another key for this very address and port, which counts as a failed
    // check. The second knows the key only under port 1, and the third does not exist; both leave
    // the host unknown.
    const struct {
        fs::path knownHosts;
        std::string text;
    } cases[] = {
        {ssh.ChangedKnownHosts(), "The function failed due to a security check."},
        {ssh.UnknownKnownHosts(), unknown},
        {ssh.Folder() / "no-such-file", unknown},
    };
    for (const auto& c : cases) {
        CurlInternet internet = Internet(c.knownHosts);
        control.SetText("");
        EXPECT_FALSE(Upload(internet, Location() + www.string(), {LocalFile("a.gif", "a")}));
        EXPECT_EQ(Log(), Refused(Location(), c.text)) << c.knownHosts;
    }
    EXPECT_TRUE(fs::is_empty(www));
}

// Without files named by the caller, the program trusts the host keys of the user's
// ~/.ssh/known_hosts and logs in with ~/.ssh/id_rsa.
TEST_F(SftpUpload, ProgramUsesTheUsersKnownHostsAndKey) {
    const fs::path home = ssh.Folder() / "home";
    fs::create_directories(home / ".ssh");
    fs::copy_file(ssh.KnownHosts(), home / ".ssh/known_hosts");
    // The file holds an ed25519 key despite its name; the client has to take the key by its
    // content.
    fs::copy_file(ssh.IdentityFile(), home / ".ssh/id_rsa");
    const char* const savedHome = std::getenv("HOME");
    // Copied because setenv may invalidate the pointer that getenv returned. Afterwards savedHome
    // only tells whether the variable was set at all.
    const std::string oldHome = savedHome ? savedHome : "";
    setenv("HOME", home.c_str(), 1);
    CurlInternet internet{ShortTimeouts};
    const std::string a = LocalFile("a.gif", "a");
    // The results are kept and checked further down, once HOME is restored, since the variable
    // belongs to the whole process and later tests would see the change.
    const bool uploaded = Upload(internet, Location() + www.string(), {a});
    // The same client is used again, so the second upload also shows that a host accepted once is
    // not accepted from memory when its entry is gone.
    fs::remove(home / ".ssh/known_hosts");
    control.SetText("");
    const bool uploadedToUnknown = Upload(internet, Location() + www.string(), {a});
    // A variable that was not set is removed again, which differs from setting it to an empty
    // string.
    if (savedHome) {
        setenv("HOME", oldHome.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    EXPECT_TRUE(uploaded);
    EXPECT_EQ(ReadWholeFile(www / "a.gif"), "a");
    EXPECT_FALSE(uploadedToUnknown);
    EXPECT_EQ(Log(), Refused(Location(), "The function is unfamiliar with the Certificate "
                                         "Authority that generated the server's certificate."));
    // The program never adds a host key of its own accord.
    EXPECT_FALSE(fs::exists(home / ".ssh/known_hosts"));
}

// The host key verifies, so the run gets as far as the login. There the key file does not exist
// and the server has password logins turned off, so any password would fail.
TEST_F(SftpUpload, UserWithoutAnAcceptedKeyOrPasswordIsRefused) {
    CurlInternet internet{ShortTimeouts, {"", ssh.KnownHosts().string(), "/nonexistent/key"}};
    password = "not the password";
    EXPECT_FALSE(Upload(internet, Location() + www.string(), {LocalFile("a.gif", "a")}));
    EXPECT_EQ(Log(), Refused(Location(), "The request to connect and log on to an FTP server "
                                         "failed."));
}

} // namespace
