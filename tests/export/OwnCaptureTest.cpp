#include "OwnCapture.h"

#include "ExportJob.h"
#include "FakeClock.h"
#include "FakeDesktop.h"
#include "MemoryTextControl.h"
#include "PublishState.h"
#include "StatusLog.h"
#include "TempFolder.h"
#include "UpdateOutcomeSink.h"
#include "WholeFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace {

// 2026-12-22 at hh:mm:ss UTC, which the fake clock takes as local time.
std::int64_t At(int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 22;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<std::int64_t>(timegm(&t));
}

std::string TimeOfDay(long long milliseconds) {
    const std::time_t t = static_cast<std::time_t>(milliseconds / 1000);
    std::tm broken{};
    gmtime_r(&t, &broken);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03lld", broken.tm_hour, broken.tm_min,
                  broken.tm_sec, milliseconds % 1000);
    return text;
}

// A run of the own capture step in every half-second poll cycle.
struct CaptureRun {
    explicit CaptureRun(std::int64_t start) : clock(start), log(control) {
        job.captureFile = folder.File("capture.bmp");
        job.captureEnabled = 1;
        desktop.screen.width = 1;
        desktop.screen.height = 1;
        desktop.screen.pixels = {0};
        desktop.stamp = [this] { return clock.milliseconds; };
        control.SetText(std::string(WaitingLine));
    }

    // The calls made until the fake time reaches `end`, each with its time of day.
    std::vector<std::string> RunUntil(std::int64_t end) {
        OwnCapture capture(job, clock, clock, withDesktop ? &desktop : nullptr, log);
        capture.Start();
        while (clock.Now() < end) {
            capture.Step();
            clock.Sleep(500);
        }
        std::vector<std::string> calls;
        for (const std::string& call : desktop.calls) {
            const auto at = call.find('@');
            calls.push_back(call.substr(0, at) + " " + TimeOfDay(std::stoll(call.substr(at + 1))));
        }
        return calls;
    }

    TempFolder folder;
    ExportJob job;
    FakeClock clock;
    FakeDesktop desktop;
    bool withDesktop = true;
    MemoryTextControl control;
    StatusLog log;
};

// A file system of its own at a folder of the test's, mounted as `options` say; none where
// this process may not mount one.
class TestFileSystem {
public:
    explicit TestFileSystem(const char* options)
        : mounted(mount("tmpfs", at.path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0) {}
    ~TestFileSystem() {
        if (mounted) {
            umount2(at.path.c_str(), MNT_DETACH);
        }
    }
    TestFileSystem(const TestFileSystem&) = delete;
    TestFileSystem& operator=(const TestFileSystem&) = delete;

    TempFolder at;
    const bool mounted;
};

struct FailureCounter : UpdateOutcomeSink {
    void UpdateSucceeded(std::int64_t) override { ++succeeded; }
    void UpdateFailed(std::int64_t) override { ++failed; }
    int succeeded = 0;
    int failed = 0;
};

TEST(OwnCapture, CapturesInTheFirstCycleOfEveryDueMinuteButNotInTheStartingOne) {
    struct Case {
        int interval;
        std::int64_t start;
        std::int64_t end;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {5, At(12, 0, 30), At(12, 11, 0), {"copy 12:05:00.000", "copy 12:10:00.000"}},
        {1,
         At(12, 0, 30),
         At(12, 3, 10),
         {"copy 12:01:00.000", "copy 12:02:00.000", "copy 12:03:00.000"}},
        {60, At(11, 58, 0), At(13, 1, 0), {"copy 12:00:00.000", "copy 13:00:00.000"}},
        {60, At(12, 0, 30), At(13, 0, 1), {"copy 13:00:00.000"}},
        {15, At(12, 14, 59), At(12, 15, 1), {"copy 12:15:00.000"}},
    };
    for (const Case& c : cases) {
        CaptureRun run(c.start);
        run.job.captureInterval = c.interval;
        EXPECT_EQ(run.RunUntil(c.end), c.calls) << "interval " << c.interval;
    }
}

TEST(OwnCapture, CaptureWrites32BitFileToTheCaptureFile) {
    CaptureRun run(At(12, 0, 59));
    run.job.captureInterval = 1;
    run.RunUntil(At(12, 1, 1));
    EXPECT_EQ(ReadWholeFile(run.job.captureFile).size(), 54u + 4u);
    EXPECT_EQ(run.control.GetText(), WaitingLine);
}

TEST(OwnCapture, BeepSoundsAtTheMinuteAndTheCaptureFollowsThreeSecondsLater) {
    CaptureRun run(At(12, 0, 30));
    run.job.captureInterval = 1;
    run.job.beepBeforeCapture = 1;
    EXPECT_EQ(run.RunUntil(At(12, 1, 30)),
              (std::vector<std::string>{"beep 800 500 12:01:00.000", "copy 12:01:03.000"}));
}

TEST(OwnCapture, ChosenWindowIsShownForTheCaptureAndLeftMinimised) {
    CaptureRun run(At(12, 0, 59));
    run.job.captureInterval = 1;
    run.job.activateBeforeCapture = 1;
    run.job.targetWindow = 42;
    run.desktop.windows = {7, 42};
    EXPECT_EQ(run.RunUntil(At(12, 1, 1)),
              (std::vector<std::string>{"minimize 42 12:01:00.000", "show 42 12:01:00.000",
                                        "copy 12:01:00.000", "minimize 42 12:01:00.000"}));
}

TEST(OwnCapture, MissingWindowTakesTheWaitingLineAndEveryDueMinuteTriesAgain) {
    CaptureRun run(At(12, 0, 59));
    run.job.captureInterval = 1;
    run.job.activateBeforeCapture = 1;
    run.job.targetWindow = 42;
    run.desktop.windows = {7};
    run.control.SetText("Earlier line\r\n" + std::string(WaitingLine));

    EXPECT_TRUE(run.RunUntil(At(12, 2, 30)).empty());

    const std::string missing(WindowNotFoundLine);
    EXPECT_EQ(run.control.GetText(),
              "Earlier line\r\n" + missing + missing + std::string(WaitingLine));
    EXPECT_TRUE(run.folder.Names().empty());
}

TEST(OwnCapture, CaptureThatWritesNoFileSaysWhyInPlaceOfTheWaitingLineAndCountsAsFailed) {
    TestFileSystem readOnly("size=64k,ro");
    TestFileSystem full("size=64k");
    struct Case {
        const char* what;
        std::function<std::string(CaptureRun&)> setUp; // gives the reason
        bool needsMount = false;
    };
    const Case cases[] = {
        {"folder missing",
         [](CaptureRun& run) {
             run.job.captureFile = run.folder.File("missing/capture.bmp");
             return "the folder " + run.folder.File("missing") + " does not exist";
         }},
        {"folder read-only",
         [&](CaptureRun& run) {
             run.job.captureFile = readOnly.at.File("capture.bmp");
             return "the folder " + readOnly.at.path.string() + " is not writable";
         },
         true},
        {"disk full",
         [&](CaptureRun& run) {
             // 160 kB of screen on a file system of 64 kB.
             run.desktop.screen.width = run.desktop.screen.height = 200;
             run.desktop.screen.pixels.assign(200 * 200, 0);
             run.job.captureFile = full.at.File("capture.bmp");
             return run.job.captureFile + " could not be written (No space left on device)";
         },
         true},
        {"screen not read",
         [](CaptureRun& run) {
             run.desktop.screenReadable = false;
             return std::string("the screen could not be read");
         }},
        {"the desktop's reason",
         [](CaptureRun& run) {
             run.desktop.screenReadable = false;
             run.desktop.whenUnreadable = [&run] {
                 DesktopRunOf(run.job).report("The desktop refused the screen capture.\r\n");
             };
             return std::string("the desktop refused the screen capture");
         }},
        {"no display",
         [](CaptureRun& run) {
             run.withDesktop = false;
             return std::string("there is no display");
         }},
    };
    for (const Case& c : cases) {
        if (c.needsMount && !(readOnly.mounted && full.mounted)) {
            std::printf("skipped \"%s\": this process may not mount a file system\n", c.what);
            continue;
        }
        CaptureRun run(At(12, 0, 59));
        FailureCounter outcomes;
        run.job.captureInterval = 1;
        run.job.updateOutcomes = &outcomes;
        run.control.SetText("Earlier line\r\n" + std::string(WaitingLine));
        const std::string reason = c.setUp(run);

        run.RunUntil(At(12, 1, 30));

        EXPECT_EQ(run.control.GetText(), "Earlier line\r\nScreen capture failed: " + reason +
                                             ".\r\n" + std::string(WaitingLine))
            << c.what;
        EXPECT_EQ(outcomes.failed, 1) << c.what;
        EXPECT_EQ(outcomes.succeeded, 0) << c.what;
        EXPECT_FALSE(std::filesystem::exists(run.job.captureFile)) << c.what;
    }
}

TEST(OwnCapture, StopWhileTheDesktopIsAskedIsNoFailure) {
    CaptureRun run(At(12, 0, 59));
    FailureCounter outcomes;
    run.job.captureInterval = 1;
    run.job.updateOutcomes = &outcomes;
    run.desktop.screenReadable = false;
    run.desktop.whenUnreadable = [&run] { run.job.routineState = RoutineStopRequested; };
    run.RunUntil(At(12, 1, 1));
    EXPECT_EQ(run.control.GetText(), WaitingLine);
    EXPECT_EQ(outcomes.failed, 0);
}

// A desktop that has to wait for the user's answer tells so while the copy goes on: the line
// stands before the waiting line, where the outcome of the copy then follows, and the user hears
// it once as a notification.
TEST(OwnCapture, DesktopNoticeDuringTheCopyIsLoggedAndNotified) {
    const std::string notice = "Waiting for the desktop's answer.\r\n";
    for (const bool copied : {true, false}) {
        CaptureRun run(At(12, 0, 59));
        PublishState outcomes([](std::int64_t) { return std::tm{}; });
        run.job.captureInterval = 1;
        run.job.updateOutcomes = &outcomes;
        run.control.SetText("Earlier line\r\n" + std::string(WaitingLine));
        const DesktopRun desktopRun = DesktopRunOf(run.job);
        run.desktop.whenCopied = [&] { desktopRun.notice(notice); };
        run.desktop.screenReadable = copied;

        run.RunUntil(At(12, 1, 1));

        const std::string failure =
            copied ? "" : "Screen capture failed: the screen could not be read.\r\n";
        EXPECT_EQ(run.control.GetText(),
                  "Earlier line\r\n" + notice + failure + std::string(WaitingLine));
        EXPECT_EQ(outcomes.TakeNotifications(),
                  (std::vector<PublishNotification>{
                      {"Screen capture waiting", "Waiting for the desktop's answer."}}));
    }
}

} // namespace
