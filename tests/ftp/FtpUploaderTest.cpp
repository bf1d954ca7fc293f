// The uploader's own logic against scripted internet services: dial-up, which this platform
// never has, and error codes no real server gives. Transfers are tested against a real
// server in CurlUploadTest.
#include "FtpUploader.h"

#include "FakeInternet.h"
#include "MemoryTextControl.h"
#include "StatusLog.h"

#include <gtest/gtest.h>

namespace {

using Events = std::vector<std::string>;

const std::string Rule = std::string(87, '-') + "\r\n";
const std::string Heading = "AN ERROR OR UNEXPECTED SERVER RESPONSE OCCURED. DETAILS:\r\n";

class UploaderRun : public testing::Test {
protected:
    bool Upload(const std::string& remote, std::vector<std::string> files = {},
                std::uint8_t useTempFile = 0) {
        uploader.remotePath = remote;
        uploader.login = "user";
        uploader.password = "word";
        uploader.uploadFiles = std::move(files);
        return uploader.Upload(useTempFile, statusLog);
    }
    std::string Log() const { return control.GetText(); }

    FakeInternet internet;
    MemoryTextControl control;
    StatusLog statusLog{control};
    CFtpUploader uploader{internet};
};

TEST_F(UploaderRun, ModemConnectionIsDialledAndHungUpAfterTheConnectionIsClosed) {
    internet.connectedState = 1;
    uploader.disconnectAfterTransfer = 1;
    uploader.passiveMode = 1;
    EXPECT_TRUE(Upload("host/dir", {"a.gif"}));
    EXPECT_EQ(internet.events,
              (Events{"state", "dial", "session Vellicor: ZIDUREZ",
                      "connect host user word passive", "cd /dir", "put a.gif as a.gif",
                      "size a.gif", "close", "state", "hang up", "end session"}));
    EXPECT_EQ(Log(), "ZIDUREZ: Connection established.\r\n"
                     "ZIDUREZ: Connected to FTP server host in passive mode.\r\n"
                     "ZIDUREZ: a.gif stored.\r\n"
                     "ZIDUREZ: Disconnecting...\r\n");
}

TEST_F(UploaderRun, FailedHangUpEndsTheRunWithItsLine) {
    internet.connectedState = 1;
    internet.hangUpSucceeds = false;
    uploader.disconnectAfterTransfer = 1;
    EXPECT_FALSE(Upload("host"));
    EXPECT_EQ(Log(), "ZIDUREZ: Connection established.\r\n"
                     "ZIDUREZ: Connected to FTP server host in active mode.\r\n"
                     "DOZORU: Unable to disconnect.\r\n");
    EXPECT_EQ(internet.events.back(), "end session");
}

TEST_F(UploaderRun, NothingIsHungUpUnlessAskedForOnAModemConnection) {
    struct Case {
        std::uint32_t connectedState;
        std::uint8_t disconnect;
    };
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{3, 1}}) {
        internet.events.clear();
        internet.connectedState = c.connectedState;
        uploader.disconnectAfterTransfer = c.disconnect;
        EXPECT_TRUE(Upload("host"));
        EXPECT_EQ(std::count(internet.events.begin(), internet.events.end(), "hang up"), 0);
        EXPECT_EQ(Log().find("Disconnecting"), std::string::npos);
    }
}

TEST_F(UploaderRun, FailedDialFallsBackToTheAttemptWhoseFailureEndsTheRun) {
    internet.connectedState = 1;
    internet.dialSucceeds = false;
    internet.attemptSucceeds = false;
    EXPECT_FALSE(Upload("host", {"a.gif"}));
    EXPECT_EQ(internet.events, (Events{"state", "dial", "attempt"}));
    EXPECT_EQ(Log(), "ZIDUREZ: Unable to establish connection.\r\n");
}

TEST_F(UploaderRun, SessionThatCannotBeOpenedIsReportedLikeNoConnection) {
    internet.sessionOpens = false;
    EXPECT_FALSE(Upload("host", {"a.gif"}));
    EXPECT_EQ(Log(), "ZIDUREZ: Unable to establish connection.\r\n");
}

TEST_F(UploaderRun, RemoteLocationIsSplitAtItsFirstSlash) {
    struct Case {
        const char* remote;
        const char* connect;
        Events directory;
    };
    const Case cases[] = {
        {"host", "connect host", {}},
        {"host/", "connect host", {"cd /"}},
        {"host:2121/a/b/", "connect host:2121", {"cd /a/b/"}},
        {"/pub/www", "connect /pub/www", {}},
    };
    for (const Case& c : cases) {
        internet.events.clear();
        EXPECT_TRUE(Upload(c.remote));
        Events expected{"state", "attempt", "session Vellicor: ZIDUREZ",
                        std::string(c.connect) + " user word active"};
        expected.insert(expected.end(), c.directory.begin(), c.directory.end());
        expected.insert(expected.end(), {"close", "state", "end session"});
        EXPECT_EQ(internet.events, expected) << c.remote;
    }
}

TEST_F(UploaderRun, RemoteNameFollowsTheLastSeparatorOfEitherKind) {
    EXPECT_TRUE(Upload("host", {"/srv/web/a.gif", "C:\\web\\b.gif", "c.gif", "d/e\\f.gif",
                                "g\\h/i.gif", "folder\\"}));
    const Events expected{"put /srv/web/a.gif as a.gif",
                          "size a.gif",
                          "put C:\\web\\b.gif as b.gif",
                          "size b.gif",
                          "put c.gif as c.gif",
                          "size c.gif",
                          "put d/e\\f.gif as f.gif",
                          "size f.gif",
                          "put g\\h/i.gif as i.gif",
                          "size i.gif",
                          "put folder\\ as ",
                          "size "};
    EXPECT_EQ(Events(internet.events.begin() + 4, internet.events.begin() + 16), expected);
}

TEST_F(UploaderRun, ConnectionFailureMessageIsCutTo1023Characters) {
    internet.connectFailure = std::string(1023, 'm') + "cut";
    EXPECT_FALSE(Upload("host/dir", {"a.gif"}));
    EXPECT_EQ(Log(), "ZIDUREZ: Connection established.\r\n"
                     "ZIDUREZ: Unable to connect to FTP server host in active mode. " +
                         std::string(1023, 'm') + "\r\n");
    EXPECT_EQ(internet.events.back(), "end session");
}

TEST_F(UploaderRun, DirectoryFailureShowsTheResponseOnlyForCodesWithoutText) {
    struct Case {
        std::uint32_t error;
        std::string bracket;
    };
    const Case cases[] = {
        {2, "[2: The system cannot find the file specified.]\r\n"},
        {35, "[35: ]\r\n"},
        // Only the low 16 bits count.
        {0x80070005, "[5: Access is denied.]\r\n"},
        {6119, "[6119]\r\n" + Rule + Heading + "250 OK.\r\n" + Rule},
        {12003, "[12003]\r\n" + Rule + Heading + "250 OK.\r\n" + Rule},
    };
    for (const Case& c : cases) {
        control.SetText("");
        internet.events.clear();
        internet.directoryError = c.error;
        EXPECT_FALSE(Upload("host/dir", {"a.gif"}));
        EXPECT_EQ(Log(), "ZIDUREZ: Connection established.\r\n"
                         "ZIDUREZ: Connected to FTP server host in active mode.\r\n"
                         "ZIDUREZ: Failed to enter the remote directory: /dir " +
                             c.bracket)
            << c.error;
        EXPECT_EQ(internet.events.back(), "end session");
        EXPECT_EQ(internet.events.end()[-2], "close");
    }
}

TEST_F(UploaderRun, StoreFailuresNameTheFailedStepAndTheOthersGoOn) {
    internet.lastResponse = std::string(300, 'r');
    const std::string block = Rule + Heading + std::string(255, 'r') + Rule;
    const std::string connected = "ZIDUREZ: Connection established.\r\n"
                                  "ZIDUREZ: Connected to FTP server host in active mode.\r\n";

    internet.storeErrors = {{"vltemp.tmp", 35}};
    EXPECT_TRUE(Upload("host", {"a.gif", "d/b.gif"}, 1));
    EXPECT_EQ(Log(), connected + "ZIDUREZ: Failed to store vltemp.tmp on server. [35: ]\r\n" +
                         block + "ZIDUREZ: Failed to store vltemp.tmp on server. [35: ]\r\n" +
                         block);

    control.SetText("");
    internet.storeErrors = {};
    internet.renameErrors = {{"b.gif", 0x10000 + 12003}};
    EXPECT_TRUE(Upload("host", {"a.gif", "d/b.gif", "c.gif"}, 1));
    EXPECT_EQ(Log(), connected + "ZIDUREZ: a.gif stored.\r\n" +
                         "ZIDUREZ: Failed to rename vltemp.tmp to b.gif on server. [12003]\r\n" +
                         block + "ZIDUREZ: c.gif stored.\r\n");

    control.SetText("");
    internet.storeErrors = {{"b.gif", 5}};
    EXPECT_TRUE(Upload("host", {"a.gif", "d/b.gif", "c.gif"}, 0));
    EXPECT_EQ(Log(), connected + "ZIDUREZ: a.gif stored.\r\n" +
                         "ZIDUREZ: Failed to store b.gif on server. [5: Access is denied.]\r\n" +
                         block + "ZIDUREZ: c.gif stored.\r\n");

    // A local file that is missing says so plainly, after the code's lines.
    control.SetText("");
    internet.storeErrors = {{"b.gif", 2}};
    EXPECT_TRUE(Upload("host", {"a.gif", "d/b.gif", "c.gif"}, 0));
    EXPECT_EQ(Log(), connected + "ZIDUREZ: a.gif stored.\r\n" +
                         "ZIDUREZ: Failed to store b.gif on server. [2: The system cannot find "
                         "the file specified.]\r\n" +
                         block + "ZIDUREZ: d/b.gif does not exist on this computer.\r\n" +
                         "ZIDUREZ: c.gif stored.\r\n");
}

// A reply's control bytes would reach whatever shows the log: a terminal's escape sequences, a
// bell. Only its line ends stay.
TEST_F(UploaderRun, ControlCharactersOfAReplyAreShownAsQuestionMarks) {
    internet.lastResponse =
        std::string("550-\x1b[31mred\x07\r\n550 \x01\ttab\x7f\0end\xe9\r\n", 32);
    const std::string block = Rule + Heading + "550-?[31mred?\r\n550 ??tab??end\xe9\r\n" + Rule;
    const std::string connected = "ZIDUREZ: Connection established.\r\n"
                                  "ZIDUREZ: Connected to FTP server host in active mode.\r\n";
    internet.storeErrors = {{"a.gif", 12003}};
    EXPECT_TRUE(Upload("host", {"a.gif"}));
    EXPECT_EQ(Log(), connected + "ZIDUREZ: Failed to store a.gif on server. [12003]\r\n" + block);

    control.SetText("");
    internet.directoryError = 12003;
    EXPECT_FALSE(Upload("host/dir", {"a.gif"}));
    EXPECT_EQ(Log(), connected + "ZIDUREZ: Failed to enter the remote directory: /dir [12003]\r\n" +
                         block);
}

TEST_F(UploaderRun, FileTheServerHoldsShortFailsAndIsNotRenamed) {
    const std::string connected = "ZIDUREZ: Connection established.\r\n"
                                  "ZIDUREZ: Connected to FTP server host in active mode.\r\n";
    internet.heldSizes = {{"a.gif", 400}, {"vltemp.tmp", 0}};
    EXPECT_TRUE(Upload("host", {"a.gif", "b.gif"}));
    EXPECT_EQ(Log(), connected +
                         "ZIDUREZ: Failed to store a.gif: the server holds 400 of 1000 bytes.\r\n"
                         "ZIDUREZ: b.gif stored.\r\n");

    control.SetText("");
    internet.events.clear();
    EXPECT_TRUE(Upload("host", {"a.gif"}, 1));
    EXPECT_EQ(Log(),
              connected +
                  "ZIDUREZ: Failed to store vltemp.tmp: the server holds 0 of 1000 bytes.\r\n");
    EXPECT_EQ(
        std::count(internet.events.begin(), internet.events.end(), "rename vltemp.tmp to a.gif"),
        0);
}

TEST_F(UploaderRun, FailedSizeRequestFailsTheFileWithItsCode) {
    internet.sizeAnswer = RemoteSize::Failed;
    internet.sizeError = 12030;
    EXPECT_TRUE(Upload("host", {"a.gif"}, 1));
    EXPECT_EQ(Log(), "ZIDUREZ: Connection established.\r\n"
                     "ZIDUREZ: Connected to FTP server host in active mode.\r\n"
                     "ZIDUREZ: Failed to store vltemp.tmp on server. [12030]\r\n" +
                         Rule + Heading + "250 OK.\r\n" + Rule);
    EXPECT_EQ(
        std::count(internet.events.begin(), internet.events.end(), "rename vltemp.tmp to a.gif"),
        0);
}

// Such a server is trusted as before; the log says so once in the uploader's life.
TEST_F(UploaderRun, ServerThatTellsNoSizesIsTrustedAndSaidSoOnce) {
    internet.sizeAnswer = RemoteSize::NotOffered;
    internet.heldSizes = {{"a.gif", 1}};
    const std::string connected = "ZIDUREZ: Connection established.\r\n"
                                  "ZIDUREZ: Connected to FTP server host in active mode.\r\n";
    EXPECT_TRUE(Upload("host", {"a.gif", "b.gif"}, 1));
    EXPECT_TRUE(Upload("host", {"a.gif"}));
    EXPECT_EQ(Log(), connected + "ZIDUREZ: a.gif stored.\r\n" +
                         "ZIDUREZ: The server does not tell the size of a stored file; stored "
                         "files are not verified.\r\n" +
                         "ZIDUREZ: b.gif stored.\r\n" + connected + "ZIDUREZ: a.gif stored.\r\n");
}

// A step that fails because of the stop keeps its "..." line; no further file is tried.
TEST_F(UploaderRun, StopEndsTheRunAtTheStepUnderWay) {
    // The stop comes while a.gif is stored, which fails as abandoned.
    uploader.stopRequested = [&] {
        return std::count(internet.events.begin(), internet.events.end(), "put a.gif as a.gif") > 0;
    };
    internet.storeErrors = {{"a.gif", 12017}};
    EXPECT_FALSE(Upload("host", {"c.gif", "a.gif", "d.gif"}));
    EXPECT_EQ(Log(), "ZIDUREZ: Connection established.\r\n"
                     "ZIDUREZ: Connected to FTP server host in active mode.\r\n"
                     "ZIDUREZ: c.gif stored.\r\nZIDUREZ: Uploading a.gif...\r\n");
    EXPECT_EQ(std::count(internet.events.begin(), internet.events.end(), "put d.gif as d.gif"), 0);
    EXPECT_EQ(internet.events.back(), "end session");

    // Stopped while connecting: the connecting line stays.
    control.SetText("");
    internet.connectFailure = "The operation was canceled.";
    uploader.stopRequested = [] { return true; };
    EXPECT_FALSE(Upload("host", {"c.gif"}));
    EXPECT_EQ(Log(),
              "ZIDUREZ: Connection established.\r\nZIDUREZ: Connecting to FTP server...\r\n");
}

} // namespace
