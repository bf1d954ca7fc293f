// The connection test against real FTP servers on loopback: what it says for a good setting,
// a wrong password, a missing directory, a server that allows only one mode of data
// connection, a user who may only read, servers that keep files short, tell no sizes or stop
// answering after opening the data connection; and where its local probe lives.
#include "ConnectionTest.h"

#include "CurlInternet.h"
#include "FtpTestServer.h"
#include "LocalProbe.h"
#include "MemoryTextControl.h"
#include "ScopedEnvironment.h"
#include "ScriptedFtpServer.h"
#include "StatusLog.h"
#include "TempFolder.h"
#include "UploadTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The probe's name differs at every run.
std::string WithoutProbeId(const std::string& log) {
    // Matches exactly 16 lowercase hex digits, so an id of another form stays in the text and
    // fails the comparison with the expected log.
    return std::regex_replace(log, std::regex("vlprobe-[0-9a-f]{16}"), "vlprobe-ID");
}

// The line logged after a successful login. A run that tries both modes logs it twice, once with
// each ending.
std::string Connected(const FtpTestServer& server, bool passive) {
    return "ZIDUREZ: Connected to FTP server " + server.Address() +
           (passive ? " in passive mode.\r\n" : " in active mode.\r\n");
}

// What a complete probe logs: stored under the .tmp name, renamed to .txt, then deleted under the
// new name. It is a std::string, so the case table can join it to literals with +.
const std::string ProbeStoredRenamedDeleted =
    "ZIDUREZ: vlprobe-ID.tmp stored.\r\n"
    "ZIDUREZ: vlprobe-ID.tmp renamed to vlprobe-ID.txt.\r\n"
    "ZIDUREZ: vlprobe-ID.txt deleted.\r\n";

// One server setup and user setting with the outcome expected of it. `works` is the verdict on the
// chosen mode: it is false when the upload succeeds only in the other one.
struct Case {
    const char* name;
    FtpTestServer::Options server;
    std::string directory;
    std::string login;
    std::string password;
    bool passive;
    bool works;
    // With "{server}" for the server's address and "{passive}"/"{active}" for the connected lines.
    std::string log;
    std::string summary;
};

// Takes a pointer to a bool member, so a table entry can switch on a single peculiarity of the
// server and leave the other options at their defaults.
FtpTestServer::Options With(bool FtpTestServer::Options::*kind) {
    FtpTestServer::Options options;
    options.*kind = true;
    return options;
}

// The case table is built before any server runs, so addresses enter the texts here, once the port
// is known.
std::string Filled(std::string text, const FtpTestServer& server) {
    const std::pair<std::string, std::string> fields[] = {
        {"{passive}", Connected(server, true)},
        {"{active}", Connected(server, false)},
        {"{server}", server.Address()},
    };
    for (const auto& [field, value] : fields) {
        // The search resumes behind the inserted value, so inserted text is not scanned again for
        // the same field and the loop ends even if a value contained its own field name.
        for (std::size_t at = text.find(field); at != std::string::npos;
             at = text.find(field, at + value.size())) {
            text.replace(at, field.size(), value);
        }
    }
    return text;
}

// The two log parts of a step the server refused: Refused("store x", "550 No.\r\n") gives
// "ZIDUREZ: Failed to store x on server. [12003]" and then the server's reply as Block lays it
// out.
std::string Refused(const std::string& step, const std::string& reply) {
    return "ZIDUREZ: Failed to " + step + " on server. [12003]\r\n" + Block(reply);
}

TEST(ConnectionTest, SaysWhatWorksAndWhatToChange) {
    // In the two cases with a mode the server lacks, the log holds both connected lines: the
    // refused store in the chosen mode, then a full probe in the other. The read-only user is
    // refused with a 550 on the store itself, and there the other mode is not tried. The server
    // that keeps half is probed in the login directory, so its clean-up shows in the root and not
    // in pub.
    const Case cases[] = {
        {"good setting",
         {},
         "/pub",
         "writer",
         "secret",
         true,
         true,
         "{passive}" + ProbeStoredRenamedDeleted,
         "The FTP server accepts uploads in passive mode."},
        {"good setting, active",
         {},
         "/pub",
         "writer",
         "secret",
         false,
         true,
         "{active}" + ProbeStoredRenamedDeleted,
         "The FTP server accepts uploads in active mode."},
        {"wrong password",
         {},
         "/pub",
         "writer",
         "Wr0ngPa55",
         true,
         false,
         "ZIDUREZ: Unable to connect to FTP server {server} in passive mode. The request to "
         "connect and log on to an FTP server could not be completed because the supplied "
         "password is incorrect.\r\n",
         "Unable to connect to FTP server {server}. The request to connect and log on to an FTP "
         "server could not be completed because the supplied password is incorrect."},
        {"missing directory",
         {},
         "/none",
         "writer",
         "secret",
         true,
         false,
         "{passive}ZIDUREZ: Failed to enter the remote directory: /none [12003]\r\n" +
             Block("550 No such file or directory.\r\n"),
         "The FTP server accepts the login, but the remote directory /none cannot be entered. "
         "Check the remote location."},
        {"passive only, active chosen", With(&FtpTestServer::Options::withoutActive), "/pub",
         "writer", "secret", false, false,
         "{active}" + Refused("store vlprobe-ID.tmp", "500 Command \"PORT\" not understood.\r\n") +
             "{passive}" + ProbeStoredRenamedDeleted,
         "The FTP server accepts uploads in passive mode, but not in active mode. Select passive "
         "mode."},
        {"active only, passive chosen", With(&FtpTestServer::Options::withoutPassive), "/pub",
         "writer", "secret", true, false,
         "{passive}" + Refused("store vlprobe-ID.tmp", "500 Command \"PASV\" not understood.\r\n") +
             "{active}" + ProbeStoredRenamedDeleted,
         "The FTP server accepts uploads in active mode, but not in passive mode. Select active "
         "mode."},
        {"read-only user",
         {},
         "/pub",
         "reader",
         "secret",
         true,
         false,
         "{passive}" + Refused("store vlprobe-ID.tmp", "550 Not enough privileges.\r\n"),
         "The FTP server accepts the login, but does not let this user store files in /pub."},
        {"server that keeps half", With(&FtpTestServer::Options::truncates), "", "writer", "secret",
         true, false,
         "{passive}ZIDUREZ: Failed to store vlprobe-ID.tmp: the server holds 8 of 16 bytes.\r\n"
         "ZIDUREZ: vlprobe-ID.tmp deleted.\r\n",
         "The FTP server keeps only 8 of 16 bytes of a stored file: uploads would arrive "
         "incomplete."},
        {"server without SIZE", With(&FtpTestServer::Options::withoutSize), "/pub", "writer",
         "secret", true, true,
         "{passive}ZIDUREZ: vlprobe-ID.tmp stored.\r\n"
         "ZIDUREZ: The server does not tell the size of a stored file; stored files are not "
         "verified.\r\n"
         "ZIDUREZ: vlprobe-ID.tmp renamed to vlprobe-ID.txt.\r\n"
         "ZIDUREZ: vlprobe-ID.txt deleted.\r\n",
         "The FTP server accepts uploads in passive mode. It does not tell the size of a stored "
         "file, so uploads cannot be verified."},
    };
    CurlInternet internet{ShortTimeouts};
    for (const Case& c : cases) {
        // A new server for each case, so neither files nor server options carry over from the case
        // before.
        FtpTestServer server(c.server);
        ASSERT_TRUE(server.Started()) << c.name;
        fs::create_directories(server.Root() / "pub");
        MemoryTextControl control;
        StatusLog statusLog{control};
        CConnectionTest test(internet);
        // The blank and tab behind the location must be cut off by the test run: the expected
        // texts name "/none" and "/pub" without them.
        test.remoteLocation = server.Address() + c.directory + " \t";
        test.login = c.login;
        test.password = c.password;
        test.passiveMode = c.passive ? 1 : 0;
        // With the temporary name on, a rename the server refuses would count against the setting,
        // so the good cases prove the rename as well.
        test.useTempFile = 1;
        std::string summary;
        EXPECT_EQ(test.Run(statusLog, summary), c.works) << c.name;
        EXPECT_EQ(summary, Filled(c.summary, server)) << c.name;
        EXPECT_EQ(WithoutProbeId(control.GetText()), Filled(c.log, server)) << c.name;
        // Holds for the right password as for the wrong one: neither may appear in the log.
        EXPECT_EQ(control.GetText().find(c.password), std::string::npos) << c.name;
        // Nothing is left behind.
        EXPECT_TRUE(fs::is_empty(server.Root() / "pub")) << c.name;
        // The root holds the pub folder and nothing else. This covers the case without a
        // directory, whose probe is stored here.
        EXPECT_EQ(std::distance(fs::directory_iterator(server.Root()), fs::directory_iterator()), 1)
            << c.name;
    }
}

// Whether files can be renamed changes the verdict when uploads go through a temporary name, and
// otherwise only the advice in the summary. Both runs use one server, and the probe that cannot be
// deleted stays there; its name differs at every run, so the second run does not meet it.
TEST(ConnectionTest, RenameRefusedMattersOnlyWithTheTemporaryName) {
    // The anonymous user may store, but neither rename nor delete.
    FtpTestServer server;
    ASSERT_TRUE(server.Started());
    CurlInternet internet{ShortTimeouts};
    MemoryTextControl control;
    StatusLog statusLog{control};
    CConnectionTest test(internet);
    test.remoteLocation = server.Address();
    test.login = "anonymous";
    test.passiveMode = 1;
    std::string summary;
    for (const std::uint8_t temp : {0, 1}) {
        // The control keeps the text of the run before, so it is emptied to compare each run's log
        // alone.
        control.SetText("");
        test.useTempFile = temp;
        EXPECT_EQ(test.Run(statusLog, summary), temp == 0);
        // The same log for both settings: the rename is tried even with the temporary name off.
        // After it fails, the delete goes to the .tmp name, under which the file still lies.
        EXPECT_EQ(WithoutProbeId(control.GetText()),
                  Connected(server, true) + "ZIDUREZ: vlprobe-ID.tmp stored.\r\n" +
                      Refused("rename vlprobe-ID.tmp to vlprobe-ID.txt",
                              "550 Not enough privileges.\r\n") +
                      Refused("delete vlprobe-ID.tmp", "550 Not enough privileges.\r\n"));
        // The refused delete adds the same last sentence to both summaries without deciding the
        // verdict, as the run with the name off still returns true.
        EXPECT_EQ(summary,
                  temp == 0 ? "The FTP server accepts uploads in passive mode. It does not let "
                              "files be renamed: leave the temporary name off. The test file "
                              "could not be deleted from it."
                            : "The FTP server stores files in passive mode, but does not let "
                              "them be renamed. Turn the temporary name off. The test file could "
                              "not be deleted from it.");
    }
}

// A location of blanks counts as none. The empty log shows that the run ended before any attempt
// to connect was written to it.
TEST(ConnectionTest, NoRemoteLocationIsSaidWithoutConnecting) {
    CurlInternet internet{ShortTimeouts};
    MemoryTextControl control;
    StatusLog statusLog{control};
    CConnectionTest test(internet);
    test.remoteLocation = "  ";
    std::string summary;
    EXPECT_FALSE(test.Run(statusLog, summary));
    EXPECT_EQ(summary, "No remote location is set.");
    EXPECT_EQ(control.GetText(), "");
}

// A 150 shows that the data connection was made: silence after it is no matter of modes or
// firewalls, and the other mode is not tried.
TEST(ConnectionTest, SilenceAfterOpeningTheDataConnectionIsSaidAsSuch) {
    // The directory, then the store whose data the server takes without a last reply.
    ScriptedFtpServer server(Conversation(
        {{"250 ok\r\n"}, {"229 x\r\n", "200 binary\r\n", "150 go\r\n"}}, {"221 bye\r\n"}));
    ASSERT_TRUE(server.Started());
    CurlInternet internet{ShortTimeouts};
    MemoryTextControl control;
    StatusLog statusLog{control};
    CConnectionTest test(internet);
    test.remoteLocation = server.Address() + "/pub";
    test.passiveMode = 1;
    std::string summary;
    EXPECT_FALSE(test.Run(statusLog, summary));
    // The summary names the stage that was reached, login and data connection, instead of advising
    // another mode.
    EXPECT_EQ(summary, "The FTP server accepts the login, but in passive mode the server accepted "
                       "the data connection and then stopped answering.");
    // A single connected line is the proof that active mode was not tried. The last reply shown is
    // the 150, after which the script has nothing more for the store.
    EXPECT_EQ(
        WithoutProbeId(control.GetText()),
        "ZIDUREZ: Connected to FTP server " + server.Address() +
            " in passive mode.\r\nZIDUREZ: Failed to store vlprobe-ID.tmp on server. [12002]\r\n" +
            Block("150 go\r\n"));
}

// The probe is a file only the user can reach, in a folder of its own, gone after the test;
// and gone too when the program ends at once while the test waits for the server.
TEST(ConnectionTest, ProbeLivesInAPrivateFolderThatNoWayOutLeavesBehind) {
    const TempFolder temp("vellicor-probe-test-");
    // The probe's folder is made under TMPDIR, so pointing it at a new empty folder lets the
    // checks below see everything the probe creates and leaves.
    const ScopedEnvironment tmpdir("TMPDIR", temp.path.c_str());
    {
        const LocalProbe probe("0123456789abcdef", "Vellicor probe\r\n");
        ASSERT_TRUE(probe.Written());
        EXPECT_EQ(ReadWholeFile(probe.Path()), "Vellicor probe\r\n");
        // The mask compares all permission bits: the folder must give its owner read, write and
        // search, and give group and others nothing.
        EXPECT_EQ(fs::status(probe.Path().parent_path()).permissions() & fs::perms::all,
                  fs::perms::owner_all);
        // The file lies exactly one folder below TMPDIR, in a folder made for it.
        EXPECT_EQ(probe.Path().parent_path().parent_path(), temp.path);
    }
    // The probe went out of scope with the block above, and its destructor has to take the folder
    // along with the file.
    EXPECT_TRUE(fs::is_empty(temp.path));

    // A folder of that name that exists already is someone else's: neither used nor removed.
    fs::create_directory(temp.path / "vellicor-probe-0000000000000000");
    {
        // The id is part of the folder's name, so this one collides with the folder just made.
        // Written() must say no, and the destructor must leave the folder alone.
        const LocalProbe taken("0000000000000000", "x");
        EXPECT_FALSE(taken.Written());
    }
    EXPECT_TRUE(fs::exists(temp.path / "vellicor-probe-0000000000000000"));
    // Has to go before the fork below: the child takes a folder that is not empty as the sign that
    // its own probe exists, and the last check wants the folder empty.
    fs::remove(temp.path / "vellicor-probe-0000000000000000");

    // A server that accepts the connection and never greets: the test waits for it while the
    // program ends, as Exit ends it.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Nobody calls accept. The kernel completes connections up to the backlog by itself, so the
    // client is connected and then waits for a greeting that does not come.
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string location = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    // The end of the program is what is examined, so it happens in a child process and the test
    // program lives on to look at what is left.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::thread([&] {
            // Timeouts of 60 seconds outlast the 30-second deadline below, so the run cannot time
            // out and remove its probe by itself before the child ends.
            CurlInternet internet{{std::chrono::seconds(60), std::chrono::seconds(60)}};
            MemoryTextControl control;
            StatusLog statusLog{control};
            CConnectionTest test(internet);
            test.remoteLocation = location;
            std::string summary;
            // The run is still waiting here when the process ends, so the destructors of this
            // thread's objects do not get to clean up.
            test.Run(statusLog, summary);
        }).detach();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Waits until the probe's folder appears, as ending before that would prove nothing about
        // its removal.
        while (fs::is_empty(temp.path) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Noted before RemoveAll, after which the folder is empty whether or not there was a
        // probe.
        const bool made = !fs::is_empty(temp.path);
        LocalProbe::RemoveAll();
        // _Exit runs no destructors and no atexit handlers, which leaves RemoveAll as the only
        // thing that cleans up. Status 3 tells the parent that no probe appeared in time.
        std::_Exit(made ? 0 : 3);
    }
    int status = 0;
    // The listener stays open until the child is gone: closing it earlier in the parent would not
    // matter to the child, which holds its own copy, but the folder may be judged only after the
    // child's end.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(listener);
    // A child ended by a signal fails here too, since WIFEXITED is false for it; the raw status is
    // printed to tell the cases apart.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(fs::is_empty(temp.path));
}

} // namespace
