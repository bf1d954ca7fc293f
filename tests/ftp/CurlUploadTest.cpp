// Uploads through libcurl to a real FTP server on loopback: the log lines a user reads, and
// the files as the server stored them.
#include "CurlFtpConnection.h"
#include "CurlInternet.h"
#include "FtpTestServer.h"
#include "FtpUploader.h"
#include "MemoryTextControl.h"
#include "ScriptedFtpServer.h"
#include "ServerReplies.h"
#include "StatusLog.h"
#include "TempFolder.h"
#include "UploadTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Every byte value, line ends of both kinds among them, over more than one buffer of libcurl.
std::string Picture() {
    std::string bytes;
    // A fixed seed gives the same bytes at every run, so a failure can be repeated. The cast below
    // keeps the low eight bits of each number.
    std::mt19937 random(7);
    for (int i = 0; i < 300000; ++i) {
        bytes += static_cast<char>(random());
    }
    // Ends with CR LF, a lone LF, a lone CR and a zero byte. The zero is added as a std::string of
    // length one, because a literal would be cut off at it.
    return bytes + "\r\n\n\r" + std::string(1, '\0');
}

// Holds the server, the uploader and the log without deriving from testing::Test, so the fixtures
// below can combine it with either the plain or the parameterised kind of test.
class CurlUploadBase {
protected:
    explicit CurlUploadBase(const FtpTestServer::Options& options = {})
        : server(options), local("vellicor-ftp-local-") {}

    // Sets every field on each call, so a second upload in a test inherits nothing from the first
    // but the uploader itself. As the tests below show, the result is about the run and not the
    // files: it is true when files fail, and false when the connection or the remote directory
    // does.
    bool Upload(const std::string& remote, std::vector<std::string> files,
                std::uint8_t useTempFile = 0, const std::string& login = "writer",
                const std::string& password = "secret") {
        uploader.remotePath = remote;
        uploader.login = login;
        uploader.password = password;
        uploader.uploadFiles = std::move(files);
        uploader.passiveMode = passive ? 1 : 0;
        return uploader.Upload(useTempFile, statusLog);
    }
    // Returns the full path. The log shows this path for a file that was stored, but the bare name
    // for one that was not.
    std::string LocalFile(const std::string& name, const std::string& bytes) {
        WriteWholeFile(local.path / name, bytes);
        return (local.path / name).string();
    }
    std::string Mode() const { return passive ? " in passive mode." : " in active mode."; }
    // The two lines that open the log of every run that logs in. They end where the lines about
    // files or the directory begin.
    std::string Connected() const {
        return "ZIDUREZ: Connection established.\r\nZIDUREZ: Connected to FTP server " +
               server.Address() + Mode() + "\r\n";
    }
    // Reads the file from the server's folder on disk and not over FTP, so the check does not
    // depend on the client under test.
    std::string Stored(const std::string& name) const {
        return ReadWholeFile(server.Root() / name);
    }
    std::string Log() const { return control.GetText(); }

    // SetUp may still change this: the tests read it through Upload and Mode, which run later.
    bool passive = true;
    FtpTestServer server;
    TempFolder local;
    CurlInternet internet{ShortTimeouts};
    MemoryTextControl control;
    // Members are initialised in the order they are declared, so control must stand before
    // statusLog, and internet before uploader.
    StatusLog statusLog{control};
    CFtpUploader uploader{internet};
};

// The cases whose data connections differ between the two modes run in both.
class CurlUploadInMode : public CurlUploadBase, public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        passive = GetParam();
        // Asserted here and not in the constructor, because ASSERT macros return from the function
        // they are in, which a constructor does not allow.
        ASSERT_TRUE(server.Started());
        fs::create_directories(server.Root() / "pub/www");
    }
};

class CurlUpload : public CurlUploadBase, public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Started());
        fs::create_directories(server.Root() / "pub/www");
    }
};

// A server of its own kind, with the same folders.
template <bool FtpTestServer::Options::*Kind>
class CurlUploadTo : public CurlUploadBase, public testing::Test {
protected:
    // Options() is static, so it can be called here, before any part of the object exists. Inside
    // this class the name means the function below, not the server's type.
    CurlUploadTo() : CurlUploadBase(Options()) {}
    void SetUp() override {
        ASSERT_TRUE(server.Started());
        fs::create_directories(server.Root() / "pub/www");
    }
    static FtpTestServer::Options Options() {
        FtpTestServer::Options options;
        options.*Kind = true;
        return options;
    }
};

using TruncatingServer = CurlUploadTo<&FtpTestServer::Options::truncates>;
using ServerWithoutSize = CurlUploadTo<&FtpTestServer::Options::withoutSize>;

// The generator names the two variants, so a failure reads as .../Passive or .../Active and not as
// an index.
INSTANTIATE_TEST_SUITE_P(Modes, CurlUploadInMode, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Passive" : "Active"; });

// The picture spans several buffers, the empty file sends no bytes, and the mixed line ends would
// change if the transfer were made in text mode.
TEST_P(CurlUploadInMode, FilesAreStoredUnderTheirNamesOnOneConnection) {
    const std::string picture = Picture();
    const std::string a = LocalFile("picture.gif", picture);
    const std::string b = LocalFile("empty.txt", "");
    const std::string c = LocalFile("lines.txt", "one\r\ntwo\nthree");
    EXPECT_TRUE(Upload(server.Address() + "/pub/www", {a, b, c}));
    EXPECT_EQ(Log(), Connected() + "ZIDUREZ: " + a + " stored.\r\nZIDUREZ: " + b +
                         " stored.\r\nZIDUREZ: " + c + " stored.\r\n");
    EXPECT_EQ(Stored("pub/www/picture.gif"), picture);
    EXPECT_EQ(Stored("pub/www/empty.txt"), "");
    EXPECT_EQ(Stored("pub/www/lines.txt"), "one\r\ntwo\nthree");
    // Three files, one login: the uploader keeps its connection from file to file.
    EXPECT_EQ(server.SessionCount(), 1);
}

// Each file is sent as vltemp.tmp and then renamed. The rename has to replace a file that exists
// already, and the second upload has to find the temporary name free again.
TEST_P(CurlUploadInMode, TemporaryNameIsRenamedOverTheOldFile) {
    WriteWholeFile(server.Root() / "pub/www/picture.gif", "old picture");
    const std::string picture = Picture();
    const std::string a = LocalFile("picture.gif", picture);
    const std::string b = LocalFile("anim.gif", "GIF89a");
    EXPECT_TRUE(Upload(server.Address() + "/pub/www", {a, b}, 1));
    // The log names the local files and not vltemp.tmp, as long as nothing fails.
    EXPECT_EQ(Log(), Connected() + "ZIDUREZ: " + a + " stored.\r\nZIDUREZ: " + b + " stored.\r\n");
    EXPECT_EQ(Stored("pub/www/picture.gif"), picture);
    EXPECT_EQ(Stored("pub/www/anim.gif"), "GIF89a");
    EXPECT_FALSE(fs::exists(server.Root() / "pub/www/vltemp.tmp"));
    EXPECT_EQ(server.SessionCount(), 1);
}

// A refused store does not end the run: the same file given twice is tried and reported twice, and
// Upload still returns true.
TEST_P(CurlUploadInMode, UserWithoutWritePermissionIsRefusedEveryFile) {
    const std::string a = LocalFile("a.gif", "a");
    const std::string refused = Block("550 Not enough privileges.\r\n");
    EXPECT_TRUE(Upload(server.Address() + "/pub", {a, a}, 0, "reader"));
    EXPECT_EQ(Log(), Connected() + "ZIDUREZ: Failed to store a.gif on server. [12003]\r\n" +
                         refused + "ZIDUREZ: Failed to store a.gif on server. [12003]\r\n" +
                         refused);

    control.SetText("");
    EXPECT_TRUE(Upload(server.Address() + "/pub", {a}, 1, "reader"));
    // With the temporary name, the store that failed is the one of vltemp.tmp, so that is the name
    // in the log.
    EXPECT_EQ(Log(),
              Connected() + "ZIDUREZ: Failed to store vltemp.tmp on server. [12003]\r\n" + refused);
    EXPECT_TRUE(fs::is_empty(server.Root() / "pub/www"));
}

// The first file runs into the timeout and is logged with 12002. The connection is lost with it,
// so the next file gets 12030 without being sent.
TEST_P(CurlUploadInMode, ServerThatStopsAnsweringTimesOutAndTheLostConnectionFailsTheRest) {
    const std::string stall = LocalFile("stall.bin", "never stored");
    const std::string next = LocalFile("next.gif", "next");
    const std::string block = Block("200 Type set to: Binary.\r\n");
    EXPECT_TRUE(Upload(server.Address() + "/pub", {stall, next}));
    // Both failures show the same reply, the one to the TYPE command: it was the last the server
    // sent, and the second file brought no new one.
    EXPECT_EQ(Log(), Connected() + "ZIDUREZ: Failed to store stall.bin on server. [12002]\r\n" +
                         block + "ZIDUREZ: Failed to store next.gif on server. [12030]\r\n" +
                         block);
    // No second login is attempted for the remaining file.
    EXPECT_EQ(server.SessionCount(), 1);
}

// The server says the transfer is complete, but keeps only half of it.
TEST_F(TruncatingServer, FileKeptShortFailsAndWithTheTemporaryNameTheOldFileStaysWhole) {
    WriteWholeFile(server.Root() / "pub/www/picture.gif", "old picture");
    const std::string picture = LocalFile("picture.gif", std::string(1000, 'p'));
    EXPECT_TRUE(Upload(server.Address() + "/pub/www", {picture}, 1));
    // The size the server tells, 500, is compared with the 1000 bytes sent, and the failure comes
    // before the rename.
    EXPECT_EQ(Log(), Connected() + "ZIDUREZ: Failed to store vltemp.tmp: the server holds 500 of "
                                   "1000 bytes.\r\n");
    // The short copy went to vltemp.tmp, so without a rename the old file keeps its content.
    EXPECT_EQ(Stored("pub/www/picture.gif"), "old picture");

    control.SetText("");
    // Half of an empty file is still empty: 0 of 0 bytes agree, so this file passes the check on
    // the same server that fails the picture.
    EXPECT_TRUE(Upload(server.Address() + "/pub/www", {picture, LocalFile("empty.txt", "")}));
    EXPECT_EQ(Log(), Connected() +
                         "ZIDUREZ: Failed to store picture.gif: the server holds 500 of 1000 "
                         "bytes.\r\n"
                         "ZIDUREZ: " +
                         (local.path / "empty.txt").string() + " stored.\r\n");
}

// Such a server is trusted as before: the log says once that it cannot be checked.
TEST_F(ServerWithoutSize, FilesAreTrustedAndTheLogSaysSoOnce) {
    const std::string a = LocalFile("a.gif", "a");
    const std::string b = LocalFile("b.gif", "b");
    const std::string unverified = "ZIDUREZ: The server does not tell the size of a stored file; "
                                   "stored files are not verified.\r\n";
    // Two runs with one uploader: the note about sizes follows the first stored file and does not
    // return, neither for the second file nor in the second run.
    EXPECT_TRUE(Upload(server.Address() + "/pub/www", {a, b}, 1));
    EXPECT_TRUE(Upload(server.Address() + "/pub/www", {a}));
    EXPECT_EQ(Log(), Connected() + "ZIDUREZ: " + a + " stored.\r\n" + unverified + "ZIDUREZ: " + b +
                         " stored.\r\n" + Connected() + "ZIDUREZ: " + a + " stored.\r\n");
    EXPECT_EQ(Stored("pub/www/a.gif"), "a");
    EXPECT_EQ(Stored("pub/www/b.gif"), "b");
}

// Unlike the stalled transfer, a dropped one is logged with 12030 already for the file it hit. The
// next file then fails the same way on the dead connection.
TEST_F(CurlUpload, DroppedConnectionFailsItsFileAndTheRest) {
    const std::string drop = LocalFile("drop.bin", "dropped");
    const std::string next = LocalFile("next.gif", "next");
    const std::string block = Block("200 Type set to: Binary.\r\n");
    EXPECT_TRUE(Upload(server.Address() + "/pub", {drop, next}));
    EXPECT_EQ(Log(), Connected() + "ZIDUREZ: Failed to store drop.bin on server. [12030]\r\n" +
                         block + "ZIDUREZ: Failed to store next.gif on server. [12030]\r\n" +
                         block);
    // Still one session, so a second login was not tried after the drop.
    EXPECT_EQ(server.SessionCount(), 1);
}

// Three files that cannot be read stand between two good ones. Each gets its own error, and the
// connection must come through usable for the last.
TEST_F(CurlUpload, MissingOrUnreadableLocalFileFailsAloneAndTheOthersAreStored) {
    const std::string a = LocalFile("a.gif", "a");
    const std::string missing = (local.path / "missing.gif").string();
    fs::create_directory(local.path / "folder.gif");
    const std::string folder = (local.path / "folder.gif").string();
    // A named pipe with no writer would block a reader for ever.
    const std::string pipe = (local.path / "pipe.gif").string();
    // Made last of the bad files, it must be recognised by its type before it is opened, or the
    // upload would hang here.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string b = LocalFile("b.gif", "b");
    EXPECT_TRUE(Upload(server.Address() + "/pub/www", {a, missing, folder, pipe, b}));
    // The reply shown with a local failure is the one left from storing a.gif, because the server
    // was asked nothing for the files that could not be read.
    const std::string block = Block("226 Transfer complete.\r\n");
    // A missing file gets a second line with its full path; the folder and the pipe exist and so
    // get only the failure.
    EXPECT_EQ(Log(), Connected() + "ZIDUREZ: " + a + " stored.\r\n" +
                         "ZIDUREZ: Failed to store missing.gif on server. [2: The system cannot "
                         "find the file specified.]\r\n" +
                         block + "ZIDUREZ: " + missing + " does not exist on this computer.\r\n" +
                         "ZIDUREZ: Failed to store folder.gif on server. [5: Access is "
                         "denied.]\r\n" +
                         block +
                         "ZIDUREZ: Failed to store pipe.gif on server. [5: Access is denied.]\r\n" +
                         block + "ZIDUREZ: " + b + " stored.\r\n");
    EXPECT_EQ(Stored("pub/www/a.gif"), "a");
    EXPECT_EQ(Stored("pub/www/b.gif"), "b");
    EXPECT_FALSE(fs::exists(server.Root() / "pub/www/missing.gif"));
}

TEST_F(CurlUpload, MissingDirectoryEndsTheRunBeforeAnyFile) {
    const std::string a = LocalFile("a.gif", "a");
    // False, since the run as a whole failed: without the directory there is no place for any of
    // the files.
    EXPECT_FALSE(Upload(server.Address() + "/pub/none", {a}));
    EXPECT_EQ(Log(), Connected() +
                         "ZIDUREZ: Failed to enter the remote directory: /pub/none "
                         "[12003]\r\n" +
                         Block("550 No such file or directory.\r\n"));
    // Neither the parent folder nor the login directory received the file, so a failed change of
    // directory did not let the store go ahead elsewhere.
    EXPECT_FALSE(fs::exists(server.Root() / "pub/a.gif"));
    EXPECT_FALSE(fs::exists(server.Root() / "a.gif"));
}

TEST_F(CurlUpload, FailedRenameNamesItsTargetAndTheOthersGoOn) {
    // A folder with the name of the target makes the server refuse the rename, although the store
    // under the temporary name succeeded.
    fs::create_directory(server.Root() / "pub/taken");
    const std::string taken = LocalFile("taken", "t");
    const std::string a = LocalFile("a.gif", "a");
    // The file that failed to be renamed leaves vltemp.tmp behind on the server, and the next file
    // must be able to write over it.
    EXPECT_TRUE(Upload(server.Address() + "/pub", {taken, a}, 1));
    EXPECT_EQ(Log().substr(0, Connected().size()), Connected());
    EXPECT_EQ(Log().substr(Connected().size()),
              "ZIDUREZ: Failed to rename vltemp.tmp to taken on server. [12003]\r\n" +
                  Block("550 Is a directory.\r\n") + "ZIDUREZ: " + a + " stored.\r\n");
    EXPECT_EQ(Stored("pub/a.gif"), "a");
}

// Both folder names make the test server answer with long replies. An empty file list is enough,
// since the run ends at the directory.
TEST_F(CurlUpload, RepliesAreShownWholeUpToTheResponseBuffer) {
    fs::create_directories(server.Root() / "pub/multi-line");
    fs::create_directories(server.Root() / "pub/long-reply");
    EXPECT_FALSE(Upload(server.Address() + "/pub/multi-line", {}));
    // The whole reply is expected, including the middle line that begins with a blank instead of a
    // code.
    EXPECT_EQ(Log(), Connected() +
                         "ZIDUREZ: Failed to enter the remote directory: /pub/multi-line "
                         "[12003]\r\n" +
                         Block("550-The directory is locked.\r\n550-Ask the administrator\r\n"
                               " to unlock it.\r\n550 Access denied.\r\n"));

    control.SetText("");
    EXPECT_FALSE(Upload(server.Address() + "/pub/long-reply", {}));
    const std::string reply = "550-" + std::string(100, 'x') + "\r\n550-" + std::string(100, 'y') +
                              "\r\n550-" + std::string(100, 'z');
    // The cut comes at 255 characters: two lines of 4 + 100 + 2 = 106 make 212, which leaves 43
    // for the third, its "550-" and 39 of the letters z.
    EXPECT_EQ(Log(), Connected() +
                         "ZIDUREZ: Failed to enter the remote directory: /pub/long-reply "
                         "[12003]\r\n" +
                         Block(reply.substr(0, 255)));
}

// With no files the run still logs in and enters the directory, so a true result vouches for both.
TEST_F(CurlUpload, EmptyListConnectsEntersTheDirectoryAndCloses) {
    EXPECT_TRUE(Upload(server.Address() + "/pub/www", {}));
    EXPECT_EQ(Log(), Connected());
    EXPECT_EQ(server.SessionCount(), 1);
}

// With and without a slash behind the address there is no directory to enter, and the file lands
// in the root of the server.
TEST_F(CurlUpload, LocationWithoutDirectoryStoresInTheLoginDirectory) {
    const std::string a = LocalFile("a.gif", "a");
    EXPECT_TRUE(Upload(server.Address(), {a}));
    EXPECT_TRUE(Upload(server.Address() + "/", {a}));
    EXPECT_EQ(Stored("a.gif"), "a");
    EXPECT_EQ(Log(), Connected() + "ZIDUREZ: " + a + " stored.\r\n" + Connected() +
                         "ZIDUREZ: " + a + " stored.\r\n");
}

// The log looks the same as with a name: it does not say which user was logged in.
TEST_F(CurlUpload, EmptyLoginLogsInAnonymously) {
    const std::string a = LocalFile("a.gif", "a");
    EXPECT_TRUE(Upload(server.Address() + "/pub", {a}, 0, "", ""));
    EXPECT_EQ(Log(), Connected() + "ZIDUREZ: " + a + " stored.\r\n");
    EXPECT_EQ(Stored("pub/a.gif"), "a");
}

TEST_F(CurlUpload, NameEndingInABackslashIsStoredUnderTheEmptyNameAndTheServerAnswers) {
    // A backslash is an ordinary character in a local name here, but the uploader takes what
    // follows the last one as the remote name, and that is empty. The two blanks in "store  on"
    // below are the place of the missing name.
    const std::string odd = LocalFile("odd\\", "o");
    EXPECT_TRUE(Upload(server.Address() + "/pub", {odd}));
    EXPECT_EQ(Log(), Connected() + "ZIDUREZ: Failed to store  on server. [12003]\r\n" +
                         Block("501 Syntax error: command needs an argument.\r\n"));
}

// A line break in a name would end the command and begin one of the sender's choosing.
TEST_F(CurlUpload, NamesThatWouldCarryAnotherCommandAreNotSent) {
    WriteWholeFile(server.Root() / "pub/keep.txt", "keep");
    const std::string evil = LocalFile("x\r\nDELE keep.txt", "x");
    const std::string a = LocalFile("a.gif", "a");
    const std::string block = Block("250 \"/pub\" is the current directory.\r\n");
    // Without the temporary name the store itself is refused before sending, so the last reply is
    // the 250 of the directory change, and the next file goes through.
    EXPECT_TRUE(Upload(server.Address() + "/pub", {evil, a}));
    // With the temporary name the store succeeds, as vltemp.tmp is harmless; the rename is what
    // would carry the line break. That is why the reply shown for this run is the 226 of the
    // transfer.
    EXPECT_TRUE(Upload(server.Address() + "/pub", {evil}, 1));
    // The log names the file as it is: its "Uploading" line spans two lines, of which the
    // result replaces only the last.
    const std::string uploading = "ZIDUREZ: Uploading " + (local.path / "x").string() + "\r\n";
    EXPECT_EQ(Log(), Connected() + uploading +
                         "ZIDUREZ: Failed to store x\r\nDELE keep.txt on server. [87: The "
                         "parameter is incorrect.]\r\n" +
                         block + "ZIDUREZ: " + a + " stored.\r\n" + Connected() + uploading +
                         "ZIDUREZ: Failed to rename vltemp.tmp to x\r\nDELE keep.txt on server. "
                         "[87: The parameter is incorrect.]\r\n" +
                         Block("226 Transfer complete.\r\n"));

    control.SetText("");
    // The directory is checked in the same way. The run ends there, and the log shows no server
    // reply for it.
    EXPECT_FALSE(Upload(server.Address() + "/pub\nDELE keep.txt", {a}));
    EXPECT_EQ(Log(), Connected() + "ZIDUREZ: Failed to enter the remote directory: /pub\nDELE "
                                   "keep.txt [87: The parameter is incorrect.]\r\n");
    // The file named in the smuggled command is still there, so none of the three attempts reached
    // the server as a DELE.
    EXPECT_EQ(Stored("pub/keep.txt"), "keep");
}

// A control character in a name makes the server, or libcurl, take the command for another
// one; the name is refused before anything is sent, and the connection stays usable.
TEST_F(CurlUpload, NamesWithControlCharactersAreRefusedAndTheNextFileIsStored) {
    // A tab, an escape and a delete character: two from below the blank and the one above the
    // printable range. In the hex escapes below, the n that follows is no hex digit and so ends
    // the number.
    const std::string tab = LocalFile("tab\tname.gif", "t");
    const std::string esc = LocalFile("esc\x1bname.gif", "e");
    const std::string del = LocalFile("del\x7fname.gif", "d");
    const std::string a = LocalFile("a.gif", "a");
    const std::string block = Block("250 \"/pub\" is the current directory.\r\n");
    const std::string refused = " on server. [87: The parameter is incorrect.]\r\n";
    EXPECT_TRUE(Upload(server.Address() + "/pub", {tab, esc, del, a}));
    // The three refusals show the same 250 from the directory change: no command went out in
    // between that could have brought a newer reply.
    EXPECT_EQ(Log(), Connected() + "ZIDUREZ: Failed to store tab\tname.gif" + refused + block +
                         "ZIDUREZ: Failed to store esc\x1bname.gif" + refused + block +
                         "ZIDUREZ: Failed to store del\x7fname.gif" + refused + block +
                         "ZIDUREZ: " + a + " stored.\r\n");
    EXPECT_EQ(Stored("pub/a.gif"), "a");
    // The good file went over the connection that was opened at the start.
    EXPECT_EQ(server.SessionCount(), 1);

    control.SetText("");
    EXPECT_FALSE(Upload(server.Address() + "/pub\tx", {a}));
    EXPECT_EQ(Log(), Connected() + "ZIDUREZ: Failed to enter the remote directory: /pub\tx [87: "
                                   "The parameter is incorrect.]\r\n");
}

TEST_F(CurlUpload, WrongPasswordIsRefusedAtConnectAndNeverShown) {
    // libcurl writes its verbose trace, which would contain the login commands, to stderr by
    // default. Both streams are captured so that such output would fail the test.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(
        Upload(server.Address() + "/pub", {LocalFile("a.gif", "a")}, 0, "writer", "Wr0ngPa55"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The log gives the address and the reason, but neither the user's name nor the password.
    EXPECT_EQ(Log(), "ZIDUREZ: Connection established.\r\n"
                     "ZIDUREZ: Unable to connect to FTP server " +
                         server.Address() +
                         " in passive mode. The request to connect and log on to an FTP server "
                         "could not be completed because the supplied password is incorrect.\r\n");
}

TEST_F(CurlUpload, ServerThatIsNotThereOrCannotBeNamedIsReportedAtConnect) {
    // A port that was free a moment ago has nobody listening.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Bound to port 0 to have the kernel choose a port, but never listening, and closed again
    // before the uploads. A connection to it is refused.
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    const std::string closed = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    struct Case {
        std::string server;
        const char* message;
    };
    // Only the first entry is an address that can be tried. The others are a name with a blank, a
    // user in front of the host, an empty port, a port above 65535 and a bracket that is not
    // closed; these are all reported as names that cannot be resolved.
    const Case cases[] = {
        {closed, "The attempt to connect to the server failed."},
        {"no host", "The server name could not be resolved."},
        {"writer@" + server.Address(), "The server name could not be resolved."},
        {"127.0.0.1:", "The server name could not be resolved."},
        {"127.0.0.1:99999", "The server name could not be resolved."},
        {"[::1", "The server name could not be resolved."},
    };
    for (const Case& c : cases) {
        control.SetText("");
        EXPECT_FALSE(Upload(c.server + "/pub", {LocalFile("a.gif", "a")}));
        // "Connection established." comes first even here, so that line says nothing about whether
        // the server was reached.
        EXPECT_EQ(Log(), "ZIDUREZ: Connection established.\r\nZIDUREZ: Unable to connect to FTP "
                         "server " +
                             c.server + " in passive mode. " + c.message + "\r\n")
            << c.server;
    }

    // A location that begins with a slash is all server name.
    control.SetText("");
    EXPECT_FALSE(Upload("/pub/www", {}));
    EXPECT_EQ(Log(), "ZIDUREZ: Connection established.\r\nZIDUREZ: Unable to connect to FTP "
                     "server /pub/www in passive mode. The server name could not be resolved.\r\n");
}

// Faults of the server: each ends its files or its run in time, and the next upload, once the
// server is back, stores normally.
TEST_F(CurlUpload, RefusedDiskFailsItsFileAndTheNextOneIsStored) {
    const std::string full = LocalFile("full.bin", "no room");
    const std::string a = LocalFile("a.gif", "a");
    // The server answers 552 for the first file and keeps the connection, so unlike a stall or a
    // drop this fails one file alone.
    EXPECT_TRUE(Upload(server.Address() + "/pub", {full, a}));
    EXPECT_EQ(Log(), Connected() + "ZIDUREZ: Failed to store full.bin on server. [12003]\r\n" +
                         Block("552 Insufficient storage space.\r\n") + "ZIDUREZ: " + a +
                         " stored.\r\n");
    EXPECT_EQ(Stored("pub/a.gif"), "a");
}

TEST_F(CurlUpload, AfterAServerThatStoppedAnsweringTheNextUploadStores) {
    const std::string a = LocalFile("a.gif", "a");
    EXPECT_TRUE(Upload(server.Address() + "/pub", {LocalFile("stall.bin", "s")}));
    control.SetText("");
    // The same uploader goes on after the timeout: the lost connection belonged to the run before,
    // and this run makes a new one.
    EXPECT_TRUE(Upload(server.Address() + "/pub", {a}));
    EXPECT_EQ(Log(), Connected() + "ZIDUREZ: " + a + " stored.\r\n");
    EXPECT_EQ(Stored("pub/a.gif"), "a");
}

TEST(CurlUploadFaults, ServerKilledInTheMiddleOfATransferFailsTheRestAndComesBack) {
    const TempFolder local("vellicor-ftp-kill-");
    const std::string big = (local.path / "big.bin").string();
    // 4 << 20 is 4194304 bytes. Together with the throttled server this keeps the transfer running
    // long enough for the kill to hit the middle of it.
    WriteWholeFile(big, std::string(4 << 20, 'b'));
    const std::string a = (local.path / "a.gif").string();
    WriteWholeFile(a, "a");
    FtpTestServer::Options slow;
    slow.throttle = 200000;
    auto server = std::make_unique<FtpTestServer>(slow);
    ASSERT_TRUE(server->Started());
    // Kept so that the second server can be started at the address of the first.
    const int port = server->Port();
    CurlInternet internet{ShortTimeouts};
    MemoryTextControl control;
    StatusLog statusLog{control};
    CFtpUploader uploader{internet};
    // Asks `server` for its address at every call, so the same function serves the killed server
    // and the one that replaces it.
    const auto upload = [&](std::vector<std::string> files) {
        uploader.remotePath = server->Address() + "/";
        uploader.login = "writer";
        uploader.password = "secret";
        uploader.passiveMode = 1;
        uploader.uploadFiles = std::move(files);
        return uploader.Upload(0, statusLog);
    };
    // Killed once the first bytes of the file have arrived.
    std::thread killer([&] {
        std::error_code ignored;
        // With an error code, file_size does not throw but returns the largest value while the
        // file does not exist yet. The loop therefore waits through both states, missing and
        // empty, until bytes are there.
        while (fs::file_size(server->Root() / "big.bin", ignored) == 0 ||
               fs::file_size(server->Root() / "big.bin", ignored) ==
                   static_cast<std::uintmax_t>(-1)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        server->Kill();
    });
    EXPECT_TRUE(upload({big, a}));
    // Joined before `server` is replaced below, since the thread reaches the server through a
    // reference to that pointer.
    killer.join();
    const std::string log = control.GetText();
    // The code is matched only as far as "[120", because how the kill shows itself depends on the
    // moment it strikes. The file after it finds the connection gone, so its code is fixed.
    EXPECT_NE(log.find("ZIDUREZ: Failed to store big.bin on server. [120"), std::string::npos)
        << log;
    EXPECT_NE(log.find("ZIDUREZ: Failed to store a.gif on server. [12030]"), std::string::npos)
        << log;

    FtpTestServer::Options back;
    back.port = port;
    // The new server starts before the old object is destroyed by the assignment, so it can take
    // the port only because the killed one has let go of it.
    server = std::make_unique<FtpTestServer>(back);
    ASSERT_TRUE(server->Started());
    control.SetText("");
    EXPECT_TRUE(upload({a}));
    EXPECT_EQ(control.GetText(), "ZIDUREZ: Connection established.\r\nZIDUREZ: Connected to FTP "
                                 "server " +
                                     server->Address() + " in passive mode.\r\nZIDUREZ: " + a +
                                     " stored.\r\n");
    EXPECT_EQ(ReadWholeFile(server->Root() / "a.gif"), "a");
}

// A passive reply may name any address; the data still goes to the server the user named.
TEST(CurlUploadFaults, PassiveReplyNamingAnotherHostIsNotFollowed) {
    // The directory, the store, and the SIZE that checks it.
    ScriptedFtpServer server(
        Conversation({{"250 ok\r\n"},
                      {"500 no EPSV\r\n", "227 \r\n", "200 binary\r\n", "150 go\r\n226 done\r\n"},
                      {"213 1\r\n"}},
                     {"221 bye\r\n"}));
    ASSERT_TRUE(server.Started());
    // The process id in the name keeps test programs that run at the same time from using one
    // file.
    const fs::path file =
        fs::temp_directory_path() / ("vellicor-ftp-pasv-" + std::to_string(getpid()));
    WriteWholeFile(file, "a");
    CurlInternet internet{ShortTimeouts};
    MemoryTextControl control;
    StatusLog statusLog{control};
    CFtpUploader uploader{internet};
    uploader.remotePath = server.Address() + "/pub";
    uploader.passiveMode = 1;
    uploader.uploadFiles = {file.string()};
    // Storing works only if the data arrives where the scripted server waits for it, so a true
    // result with the line below shows where the connection went.
    EXPECT_TRUE(uploader.Upload(0, statusLog));
    // No size complaint is expected: the script answers SIZE with 1, and the file has one byte.
    EXPECT_EQ(control.GetText(), "ZIDUREZ: Connection established.\r\nZIDUREZ: Connected to FTP "
                                 "server " +
                                     server.Address() + " in passive mode.\r\nZIDUREZ: " +
                                     file.string() + " stored.\r\n");
    fs::remove(file);
}

// A server that sends more than its reply leaves it for the next request, which must read it
// from where it is: found by fuzzing as a read of freed memory, under the sanitizers.
TEST(CurlUploadFaults, BytesBeyondAReplyAreReadSafelyByTheNextRequest) {
    // Three leftovers: a bare line end, a second complete reply, and a fragment followed by a 421,
    // which would announce the end of the connection.
    for (const char* beyond : {"\n", "226 again\r\n", "xyz\r\n421 bye\r\n"}) {
        // The directory and the store, whose last reply has more behind it; the requests after
        // it read that first.
        ScriptedFtpServer server(
            Conversation(
                {{"250 ok\r\n"},
                 {"229 x\r\n", "200 binary\r\n", std::string("150 go\r\n226 done\r\n") + beyond}},
                {"350 ready\r\n", "250 renamed\r\n", "350 ready\r\n", "250 renamed\r\n"}),
            std::chrono::milliseconds(200));
        ASSERT_TRUE(server.Started());
        const fs::path file =
            fs::temp_directory_path() / ("vellicor-ftp-beyond-" + std::to_string(getpid()));
        WriteWholeFile(file, "a");
        CurlInternet internet{ShortTimeouts};
        MemoryTextControl control;
        StatusLog statusLog{control};
        CFtpUploader uploader{internet};
        uploader.remotePath = server.Address() + "/pub";
        uploader.passiveMode = 1;
        uploader.uploadFiles = {file.string()};
        // Run with the temporary name, so a rename follows the store and its commands are the ones
        // that meet the leftover bytes. The result is not compared, as each leftover may be
        // understood differently.
        uploader.Upload(1, statusLog);
        // What must hold for all three is that the login succeeded and the upload came back with a
        // log.
        EXPECT_TRUE(control.GetText().starts_with(
            "ZIDUREZ: Connection established.\r\nZIDUREZ: Connected to FTP server "))
            << control.GetText();
        fs::remove(file);
    }
}

// Replies that are no FTP at all, at the greeting or later.
TEST(CurlUploadFaults, ServerThatAnswersGarbageFailsInTimeAndTheNextUploadStores) {
    // The first two scripts fail at the greeting, the third after the login and the fourth during
    // the store. The second is given with its length, 7, because it contains a zero byte at which
    // a plain literal would end.
    const std::vector<std::vector<std::string>> scripts = {
        {"SSH-2.0-OpenSSH_9.2\r\n"},
        {std::string("\x16\x03\x01\0\xff\r\n", 7)},
        {"220 ready\r\n", "331 password\r\n", "230 in\r\n", "hello?\r\n999 what\r\n"},
        Conversation({{"250 ok\r\n"}, {"229 (|||1|)\r\n", "200 binary\r\n", "1\r\n\r\n226\r\n"}}),
    };
    const fs::path file =
        fs::temp_directory_path() / ("vellicor-ftp-garbage-" + std::to_string(getpid()));
    WriteWholeFile(file, "a");
    CurlInternet internet{ShortTimeouts};
    MemoryTextControl control;
    StatusLog statusLog{control};
    CFtpUploader uploader{internet};
    const auto upload = [&](const std::string& location) {
        // The log is emptied for each attempt, so the checks below see the lines of one script at
        // a time.
        control.SetText("");
        uploader.remotePath = location;
        uploader.login = "writer";
        uploader.password = "secret";
        uploader.passiveMode = 1;
        uploader.uploadFiles = {file.string()};
        return uploader.Upload(0, statusLog);
    };
    for (const auto& script : scripts) {
        ScriptedFtpServer garbage(script);
        ASSERT_TRUE(garbage.Started());
        upload(garbage.Address() + "/pub");
        const std::string log = control.GetText();
        // How the failure reads differs with the stage, so the common part is checked: the run
        // began, and no file was reported as stored.
        EXPECT_TRUE(log.starts_with("ZIDUREZ: Connection established.\r\n")) << log;
        EXPECT_EQ(log.find(" stored.\r\n"), std::string::npos) << log;
    }
    FtpTestServer server;
    ASSERT_TRUE(server.Started());
    // Uploader and internet are the ones that went through all four scripts, so anything left over
    // from them would show here.
    EXPECT_TRUE(upload(server.Address() + "/"));
    EXPECT_EQ(ReadWholeFile(server.Root() / file.filename()), "a");
    fs::remove(file);
}

// A line without an end, or a multi-line reply that never ends, is a hostile server's way to
// fill the memory.
TEST(ServerRepliesBound, EndlessRepliesKeepOnlyTheirBeginning) {
    ServerReplies replies;
    // Each line is 4 + 96 + 2 = 102 bytes long, so the loop below feeds about 10 megabytes. The
    // "-" behind the code marks the reply as unfinished.
    const std::string line = "550-" + std::string(96, 'x') + "\r\n";
    for (int i = 0; i < 100000; ++i) {
        replies.Feed(line.data(), line.size());
    }
    replies.Feed("550 End.\r\n", 10);
    // All the lines count as one reply, which ends at the line with a blank behind the same code.
    // That end must be recognised even though the text before it is no longer kept in full.
    ASSERT_EQ(replies.Count(), 1u);
    EXPECT_EQ(replies.LastCode(), "550");
    // What is kept is the beginning, here checked by its first two lines, and the length stays
    // within 8192 bytes.
    EXPECT_TRUE(replies.Last().starts_with(line + line));
    EXPECT_LE(replies.Last().size(), 8192u);

    // A single line of 1048576 bytes, in contrast to the many short ones above: the bound must
    // hold inside a line as well.
    const std::string endless(1 << 20, 'y');
    replies.Feed(endless.data(), endless.size());
    replies.Feed("\r\n221 Bye.\r\n", 13);
    EXPECT_EQ(replies.LastCode(), "221");
    // The endless line carries no code and leaves nothing in the reply that follows it.
    EXPECT_EQ(replies.Last(), "221 Bye.\r\n");
}

TEST(CurlUploadSilent, ServerThatAcceptsButNeverAnswersTimesOut) {
    FtpTestServer silent(FtpTestServer::Kind::Silent);
    ASSERT_TRUE(silent.Started());
    CurlInternet internet{ShortTimeouts};
    MemoryTextControl control;
    StatusLog statusLog{control};
    CFtpUploader uploader{internet};
    uploader.remotePath = silent.Address() + "/pub";
    uploader.passiveMode = 1;
    // No files are set, as the run already fails at the greeting. That it returns at all shows
    // that the timeout covers the wait for the first reply.
    EXPECT_FALSE(uploader.Upload(0, statusLog));
    // The server has sent nothing, so the log ends with the message and shows no reply.
    EXPECT_EQ(control.GetText(), "ZIDUREZ: Connection established.\r\n"
                                 "ZIDUREZ: Unable to connect to FTP server " +
                                     silent.Address() +
                                     " in passive mode. The request has timed out.\r\n");
}

TEST(CurlUploadIPv6, ServerGivenByBracketedAddressAndPort) {
    FtpTestServer server(FtpTestServer::Kind::Ftp, "::1");
    ASSERT_TRUE(server.Started());
    // Placed beside the server's root and not in it, so an a.gif found in the root can have come
    // only from the upload.
    const fs::path file = server.Root().parent_path() / "a.gif";
    WriteWholeFile(file, "a");
    CurlInternet internet{ShortTimeouts};
    MemoryTextControl control;
    StatusLog statusLog{control};
    CFtpUploader uploader{internet};
    // The brackets keep the colons of the address apart from the one before the port. The log must
    // give the location back in this form.
    const std::string location = "[::1]:" + std::to_string(server.Port());
    uploader.remotePath = location + "/";
    uploader.login = "writer";
    uploader.password = "secret";
    uploader.uploadFiles = {file.string()};
    EXPECT_TRUE(uploader.Upload(0, statusLog));
    // passiveMode is not set in this test, and the log shows the default to be active mode, so the
    // data connection is made over IPv6 towards the client.
    EXPECT_EQ(control.GetText(), "ZIDUREZ: Connection established.\r\n"
                                 "ZIDUREZ: Connected to FTP server " +
                                     location + " in active mode.\r\nZIDUREZ: " + file.string() +
                                     " stored.\r\n");
    EXPECT_EQ(ReadWholeFile(server.Root() / "a.gif"), "a");
}

} // namespace
