// A stop while the uploader or the connection test waits for a server or moves a file ends the
// run within moments, with the standard time-outs that would hold it half a minute and more; a
// file under the temporary name never replaces the published one.
#include "ConnectionTest.h"
#include "CurlInternet.h"
#include "ExportJob.h"
#include "ExportRoutine.h"
#include "FtpTestServer.h"
#include "FtpUploader.h"
#include "ImageFixtures.h"
#include "MemoryTextControl.h"
#include "PosixClock.h"
#include "PosixFileAccess.h"
#include "PosixThreadPriorityControl.h"
#include "StatusLog.h"
#include "TempFolder.h"
#include "UploadTestSupport.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// Generous against a busy machine: libcurl looks at the stop about once a second.
constexpr auto StopBound = std::chrono::seconds(5);

// Calls `stop` from another thread once `ready` holds, and says how long `run` went on after.
SteadyClock::duration TimeAfterStop(const std::function<bool()>& ready,
                                    const std::function<void()>& stop,
                                    const std::function<void()>& run) {
    // The moment of the stop crosses the threads as a plain tick count, which an atomic can hold.
    std::atomic<SteadyClock::rep> stoppedAt{0};
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        // The check of done ends the wait when run returns before ready holds, so that the join
        // below cannot hang. The stop is requested all the same, and the result is then zero or
        // less, because end was taken first.
        while (!done && !ready()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Taken before stop is called, so the measured time includes that call.
        stoppedAt = SteadyClock::now().time_since_epoch().count();
        stop();
    });
    run();
    // Taken before the join, so that the stopper's sleep of up to 10 ms does not count.
    const auto end = SteadyClock::now();
    done = true;
    // Joined before stoppedAt is read, since the thread may not have stored it yet.
    stopper.join();
    return end - SteadyClock::time_point(SteadyClock::duration(stoppedAt.load()));
}

// Gives each test a fresh uploader, log and stop flag, so that the whole text of the log can be
// compared. Members are built in the order they are declared: control comes before the log that
// refers to it, and internet before the uploader.
class UploadStop : public testing::Test {
protected:
    UploadStop() : local("vellicor-ftp-stop-") {
        uploader.login = "writer";
        uploader.password = "secret";
        uploader.passiveMode = 1;
        // The flag is read anew at each call, so a stop set while Upload runs is seen by a wait
        // already under way.
        uploader.stopRequested = [this] { return stop.load(); };
    }

    std::string LocalFile(const std::string& name, const std::string& bytes) {
        WriteWholeFile(local.path / name, bytes);
        return (local.path / name).string();
    }

    TempFolder local;
    // The standard time-outs: without the stop, each case below would take 30 s or more.
    CurlInternet internet;
    MemoryTextControl control;
    StatusLog statusLog{control};
    CFtpUploader uploader{internet};
    // Atomic because the stopper thread sets it while the thread of the test reads it through
    // stopRequested.
    std::atomic<bool> stop{false};
};

TEST_F(UploadStop, StopWhileConnectingToAServerThatNeverAnswers) {
    FtpTestServer silent(FtpTestServer::Kind::Silent);
    ASSERT_TRUE(silent.Started());
    const auto begin = SteadyClock::now();
    bool reachedEnd = true;
    // A silent server gives no sign that the connection is being made, so half a second is allowed
    // for Upload to get that far.
    const auto afterStop =
        TimeAfterStop([&] { return SteadyClock::now() - begin > std::chrono::milliseconds(500); },
                      [&] { stop = true; },
                      [&] {
                          uploader.remotePath = silent.Address() + "/pub";
                          uploader.uploadFiles = {LocalFile("a.gif", "a")};
                          reachedEnd = uploader.Upload(1, statusLog);
                      });
    EXPECT_LT(afterStop, StopBound);
    EXPECT_FALSE(reachedEnd);
    // The exact text also shows that the stop adds no error block and no line of its own.
    EXPECT_EQ(control.GetText(),
              "ZIDUREZ: Connection established.\r\nZIDUREZ: Connecting to FTP server...\r\n");
}

TEST_F(UploadStop, ConnectionTestStopsWhileConnecting) {
    FtpTestServer silent(FtpTestServer::Kind::Silent);
    ASSERT_TRUE(silent.Started());
    CConnectionTest test(internet);
    test.remoteLocation = silent.Address() + "/pub";
    test.passiveMode = 1;
    test.stopRequested = [this] { return stop.load(); };
    std::string summary;
    const auto begin = SteadyClock::now();
    const auto afterStop =
        TimeAfterStop([&] { return SteadyClock::now() - begin > std::chrono::milliseconds(500); },
                      [&] { stop = true; }, [&] { EXPECT_FALSE(test.Run(statusLog, summary)); });
    EXPECT_LT(afterStop, StopBound);
    // The stop has a summary of its own, and the log keeps just the line of the attempt.
    EXPECT_EQ(summary, "The test was stopped.");
    EXPECT_EQ(control.GetText(), "ZIDUREZ: Connecting to FTP server...\r\n");
}

TEST_F(UploadStop, StopInTheMiddleOfASlowTransferLeavesThePublishedFileWhole) {
    FtpTestServer::Options slow;
    slow.throttle = 100000;
    FtpTestServer server(slow);
    ASSERT_TRUE(server.Started());
    // Other content under the published name, so that a replacement by the unfinished upload would
    // show.
    WriteWholeFile(server.Root() / "picture.gif", "old picture");
    // Eight MiB against a throttled server, so that the stop falls within the transfer and not
    // after it.
    const std::string picture = LocalFile("picture.gif", std::string(8 << 20, 'p'));
    const std::string next = LocalFile("next.gif", "n");
    bool reachedEnd = true;
    // Ready once the temporary file on the server has its first bytes. The file is missing at
    // first, and the error_code form of file_size reports that without throwing, which in the
    // stopper thread would end the program.
    const auto afterStop = TimeAfterStop(
        [&] {
            std::error_code missing;
            const auto size = fs::file_size(server.Root() / "vltemp.tmp", missing);
            return !missing && size > 0;
        },
        [&] { stop = true; },
        [&] {
            uploader.remotePath = server.Address() + "/";
            uploader.uploadFiles = {picture, next};
            reachedEnd = uploader.Upload(1, statusLog);
        });
    EXPECT_LT(afterStop, StopBound);
    EXPECT_FALSE(reachedEnd);
    EXPECT_EQ(control.GetText(), "ZIDUREZ: Connection established.\r\nZIDUREZ: Connected to FTP "
                                 "server " +
                                     server.Address() + " in passive mode.\r\nZIDUREZ: Uploading " +
                                     picture + "...\r\n");
    EXPECT_EQ(ReadWholeFile(server.Root() / "picture.gif"), "old picture");
    EXPECT_FALSE(fs::exists(server.Root() / "next.gif"));
}

// A 4 x 4 capture of 32 bits a pixel, in two colours.
const TestBitmap Capture{4, 4, 32, [](int x, int) { return x % 2 == 0 ? 0xFF0000u : 0x0000FFu; }};

// The routine's own stop, seen by the uploader: the log ends as after any other stop.
TEST(ExportRoutineStop, StopWhileTheUploaderConnectsEndsTheRoutineWithItsAbortLine) {
    FtpTestServer silent(FtpTestServer::Kind::Silent);
    ASSERT_TRUE(silent.Started());
    const TempFolder local("vellicor-ftp-routine-stop-");
    MemoryTextControl statusLog;
    // The worker holds the address of this job, so the job must outlive it; the join inside the
    // run sees to that.
    ExportJob job;
    job.captureFile = (local.path / "capture.bmp").string();
    job.imageFile = (local.path / "screen.gif").string();
    job.remoteLocation = silent.Address() + "/pub";
    job.passiveMode = 1;
    job.uploadViaTempFile = 1;
    job.statusLog = &statusLog;
    job.routineState = RoutineStarting;
    std::thread worker;
    const std::string connecting = "ZIDUREZ: Connecting to FTP server...\r\n";
    // Ready on the last line of the log rather than after a delay: the stop must fall into the
    // uploader's wait, however long the routine takes to get there.
    const auto afterStop = TimeAfterStop(
        [&] { return statusLog.GetText().ends_with(connecting); },
        [&] { job.routineState = RoutineStopRequested; },
        [&] {
            worker = std::thread([&job] {
                PosixClock clock;
                PosixFileAccess files;
                PosixThreadPriorityControl threads;
                CurlInternet internet;
                ExportRoutine(&job, {clock, files, threads, internet, nullptr});
            });
            // Written once the routine watches, so that it counts as an update.
            statusLog.WaitUntil([](const std::string& text) {
                return text.ends_with("Waiting for update of screen capture file...\r\n");
            });
            WriteBitmap(job.captureFile, Capture);
            // Joined here so that the measured time covers the end of the whole routine, not just
            // that of the upload.
            worker.join();
        });
    EXPECT_LT(afterStop, StopBound);
    // The abort line follows the connecting line directly, so the uploader wrote nothing in
    // between.
    EXPECT_TRUE(statusLog.GetText().ends_with(connecting + "Export routine aborted by user.\r\n"))
        << statusLog.GetText();
    EXPECT_EQ(job.routineState, RoutineIdle);
}

} // namespace
