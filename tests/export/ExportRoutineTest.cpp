#include "ExportRoutine.h"

#include "ColorCensus.h"
#include "ExportJob.h"
#include "FakeClock.h"
#include "FakeDesktop.h"
#include "FakeInternet.h"
#include "MemoryTextControl.h"
#include "PosixFileAccess.h"
#include "ScopedEnvironment.h"
#include "ScreenCapture.h"
#include "TempFolder.h"
#include "UpdateOutcomeSink.h"
#include "WholeFiles.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace {

// Frame stamps are read back as local time; the fake clock's local time is UTC.
class UtcEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};
const auto* const utc = ::testing::AddGlobalTestEnvironment(new UtcEnvironment);

const std::string Waiting = "Waiting for update of screen capture file...\r\n";
const std::string Aborted = "Export routine aborted by user.\r\n";
const std::string Colors3 = "Number of colours used in screen capture file: 3\r\n";
const std::string DetectingColorsMessage =
    "Detecting number of colours used in the screen capture file...\r\n";

std::int64_t Time(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<std::int64_t>(timegm(&t));
}

const std::int64_t Start = Time(2004, 3, 3, 14, 0, 0);
const std::int64_t Stamped = Time(2004, 3, 3, 14, 5, 9);

std::string UpdateLine(const char* time) {
    return std::string("----- Update of screen capture file detected: ") + time + " -----\r\n";
}

void SetModificationTime(const std::string& path, std::int64_t time, long nanoseconds = 0) {
    const timespec times[2] = {{static_cast<time_t>(time), nanoseconds},
                               {static_cast<time_t>(time), nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A 4 x 2 capture of three colours, last written at `time`.
void WriteCapture(const std::string& path, std::int64_t time, std::uint32_t third = 0x0000FF) {
    ScreenBitmap screen;
    screen.width = 4;
    screen.height = 2;
    screen.pixels = {0xFF0000, 0xFF0000, 0x00FF00, third, 0x00FF00, 0xFF0000, third, third};
    screen.redMask = 0xFF0000;
    screen.greenMask = 0x00FF00;
    screen.blueMask = 0x0000FF;
    PosixFileAccess files;
    ASSERT_TRUE(WriteDibFile(files, path, BitmapToDib(screen, {})));
    SetModificationTime(path, time);
}

// The capture of WriteCapture as its writer leaves it when only `bytes` of it are written, at
// `nanoseconds` into the second `time`.
void WritePartOfCapture(const std::string& path, std::size_t bytes, std::int64_t time,
                        long nanoseconds) {
    WriteCapture(path, time);
    std::filesystem::resize_file(path, bytes);
    SetModificationTime(path, time, nanoseconds);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t begin = 0; begin < text.size();) {
        const auto end = text.find("\r\n", begin);
        lines.push_back(text.substr(begin, end - begin + 2));
        begin = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

// One export run with the fake clock: scripted events happen after numbered poll pauses.
struct RoutineRun {
    RoutineRun() : clock(Start) {
        job.captureFile = folder.File("capture.bmp");
        job.statusLog = &log;
        job.rate = 1;
        job.span = 60;
        job.frameDelay = 300;
        job.skipMinutes = 0;
    }

    void AfterPause(int pause, std::function<void()> event) { events[pause] = std::move(event); }
    // After the numbered 100 ms pause between two attempts to open the capture file.
    void AfterRetry(int retry, std::function<void()> event) {
        retryEvents[retry] = std::move(event);
    }
    void StopAfterPause(int pause) {
        AfterPause(pause, [this] { RequestStop(); });
    }
    void RequestStop() { job.routineState = RoutineStopRequested; }

    void Run() {
        clock.onSleep = [this] {
            if (clock.sleeps.back() == 100) {
                if (const auto event = retryEvents.find(++retries); event != retryEvents.end()) {
                    event->second();
                }
                return;
            }
            ++pauses;
            if (const auto event = events.find(pauses); event != events.end()) {
                event->second();
            }
            if (pauses > 100000) {
                ADD_FAILURE() << "the routine did not stop";
                RequestStop();
            }
        };
        job.uploadList = UploadListLines(uploadList);
        job.routineState = RoutineStarting;
        EXPECT_EQ(ExportRoutine(&job, {clock, clock, clock, internet, &desktop}), 0);
        EXPECT_EQ(job.routineState, RoutineIdle);
    }

    std::vector<std::string> StoredPaths() const {
        std::vector<std::string> paths;
        for (const auto& file : internet.stored) {
            paths.push_back(file.localPath);
        }
        return paths;
    }

    TempFolder folder;
    ExportJob job;
    MemoryTextControl log;
    MemoryTextControl uploadList;
    FakeClock clock;
    FakeInternet internet;
    FakeDesktop desktop;
    std::map<int, std::function<void()>> events;
    std::map<int, std::function<void()>> retryEvents;
    int pauses = 0;
    int retries = 0;
};

TEST(ExportRoutine, FullUpdateNarratesEveryStepThenUploadsImageAnimationAndListedFiles) {
    RoutineRun run;
    WriteCapture(run.job.captureFile, Start - 3600);
    run.job.imageFile = run.folder.File("screen.gif");
    run.job.animationFile = run.folder.File("movie.gif");
    run.job.remoteLocation = "ftp.example.org/pub  ";
    const std::string extra = run.folder.File("extra.txt");
    WriteWholeFile(extra, "listed");
    run.uploadList.SetText(extra + "\r\n");
    run.AfterPause(2, [&] { WriteCapture(run.job.captureFile, Stamped); });
    run.StopAfterPause(4);

    run.Run();

    const auto lines = Lines(run.log.GetText());
    const std::vector<std::string> narrated = {
        UpdateLine("14:05:09"), Colors3, run.job.imageFile + " (image) created.\r\n",
        run.job.animationFile + " (animation) created.\r\n", "Animation updated successfully.\r\n"};
    ASSERT_GT(lines.size(), narrated.size() + 1);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + narrated.size()), narrated);
    for (std::size_t i = narrated.size(); i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind("ZIDUREZ: ", 0), 0u) << lines[i];
    }
    EXPECT_EQ(lines.back(), Aborted);
    EXPECT_EQ(run.StoredPaths(),
              (std::vector<std::string>{run.job.imageFile, run.job.animationFile, extra}));
    EXPECT_EQ(run.pauses, 4);

    const std::string stamp = std::string("Frame_ID: ") + "\x68\x67\x67\x72\x69\x6d";
    EXPECT_NE(ReadWholeFile(run.job.animationFile).find(stamp), std::string::npos);
    EXPECT_EQ(run.clock.priorities,
              (std::vector<ThreadPriority>{ThreadPriority::BelowNormal, ThreadPriority::Normal,
                                           ThreadPriority::BelowNormal, ThreadPriority::Normal}));
}

TEST(ExportRoutine, EveryLineOfTheLogIsKeptOnDiskStampedAndWithoutThePassword) {
    RoutineRun run;
    const std::string state = run.folder.File("state");
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    run.job.imageFile = run.folder.File("screen.gif");
    run.job.remoteLocation = "ftp.example.org/pub";
    run.job.ftpLogin = "ann";
    run.job.ftpPassword = "s3cret-Pa55";
    run.AfterPause(2, [&] { WriteCapture(run.job.captureFile, Stamped); });
    run.StopAfterPause(4);

    run.Run();
    unsetenv("XDG_STATE_HOME");

    const std::string kept = ReadWholeFile(state + "/Vellicor/status.log");
    EXPECT_EQ(kept.find(run.job.ftpPassword), std::string::npos);
    // The clock's time when each line was written: the second pause ended at 14:00:01.
    EXPECT_NE(kept.find("2004-03-03 14:00:01 " + UpdateLine("14:05:09").substr(0, 60)),
              std::string::npos)
        << kept;
    for (std::string line : Lines(run.log.GetText())) {
        line.resize(line.size() - 2);
        EXPECT_NE(kept.find(" " + line + "\n"), std::string::npos) << line;
    }
}

TEST(ExportRoutine, RejectedBitmapLeavesTheReadersLineAndIsNotReadAgain) {
    RoutineRun run;
    run.job.imageFile = run.folder.File("screen.gif");
    run.job.remoteLocation = "ftp.example.org";
    run.uploadList.SetText("listed.txt");
    run.AfterPause(1, [&] {
        WriteWholeFile(run.job.captureFile, "not a bitmap at all, but long enough to be read");
        SetModificationTime(run.job.captureFile, Stamped);
    });
    run.StopAfterPause(6);

    run.Run();

    EXPECT_EQ(run.log.GetText(), UpdateLine("14:05:09") + NotABitmapMessage + "\r\n" + Aborted);
    EXPECT_EQ(run.folder.Names(), std::vector<std::string>{"capture.bmp"});
    EXPECT_EQ(run.internet.connections, 0);
}

TEST(ExportRoutine, FailedExportsAreNarratedAndNothingLeftToUploadMeansNoConnection) {
    RoutineRun run;
    // The folder is outside the home: the run does not make it.
    ScopedEnvironment home("HOME", run.folder.File("home").c_str());
    const std::string missing = run.folder.File("missing");
    run.job.imageFile = missing + "/screen.gif";
    run.job.animationFile = missing + "/movie.gif";
    run.job.remoteLocation = "ftp.example.org";
    // An update that made no picture has none for its page to tell of.
    run.job.publishWebPage = 1;
    run.AfterPause(1, [&] { WriteCapture(run.job.captureFile, Stamped); });
    run.StopAfterPause(2);

    run.Run();

    const std::string failed = "Creating GIF failed: An error occured while exporting ";
    const std::string reason = ": the folder " + missing + " does not exist.\r\n";
    // No animation file: no advice to delete it.
    EXPECT_EQ(run.log.GetText(), UpdateLine("14:05:09") + Colors3 + failed + run.job.imageFile +
                                     reason + failed + run.job.animationFile + reason +
                                     "Updating animation failed.\r\n" + Aborted);
    EXPECT_EQ(run.internet.connections, 0);
}

TEST(ExportRoutine, AWebPageNotWrittenIsALineOfItsOwnAndThePicturesAreUploadedStill) {
    RoutineRun run;
    run.job.imageFile = run.folder.File("screen.gif");
    run.job.animationFile = run.folder.File("movie.gif");
    run.job.remoteLocation = "ftp.example.org";
    run.job.publishWebPage = 1;
    const std::string page = run.folder.File("index.html");
    const std::string status = run.folder.File("status.json");
    std::filesystem::create_directory(status); // takes no file of that name
    run.AfterPause(1, [&] { WriteCapture(run.job.captureFile, Stamped); });
    run.StopAfterPause(2);

    run.Run();

    const auto lines = Lines(run.log.GetText());
    const std::vector<std::string> narrated = {UpdateLine("14:05:09"),
                                               Colors3,
                                               run.job.imageFile + " (image) created.\r\n",
                                               run.job.animationFile + " (animation) created.\r\n",
                                               "Animation updated successfully.\r\n",
                                               page + " (web page) created.\r\n",
                                               "Writing the web page failed: " + status +
                                                   " could not be written.\r\n"};
    ASSERT_GT(lines.size(), narrated.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + narrated.size()), narrated);
    EXPECT_EQ(run.StoredPaths(),
              (std::vector<std::string>{run.job.imageFile, run.job.animationFile, page}));
}

TEST(ExportRoutine, AnimationThatCannotBeUpdatedIsAdvisedToBeDeleted) {
    RoutineRun run;
    run.job.animationFile = run.folder.File("movie.gif");
    WriteWholeFile(run.job.animationFile, "not a GIF file");
    run.AfterPause(1, [&] { WriteCapture(run.job.captureFile, Stamped); });
    run.StopAfterPause(2);

    run.Run();

    EXPECT_EQ(run.log.GetText(), UpdateLine("14:05:09") + Colors3 + run.job.animationFile +
                                     " (animation) created.\r\n" +
                                     "Updating animation failed. If the problem persists, try to "
                                     "delete the animation file.\r\n" +
                                     Aborted);
}

TEST(ExportRoutine, WithBothNamesEmptyOnlyTheListIsUploadedAsItStoodAtTheStart) {
    RoutineRun run;
    run.job.remoteLocation = "ftp.example.org";
    const std::string longLine(1500, 'b');
    run.uploadList.SetText("a.txt\r\n\r\n   \r\n" + longLine + "\r\nc.txt");
    run.AfterPause(1, [&] { WriteCapture(run.job.captureFile, Stamped); });
    const std::vector<std::string> listed{"a.txt", "   ", longLine.substr(0, 1023), "c.txt"};
    run.AfterPause(3, [&] {
        EXPECT_EQ(run.StoredPaths(), listed);
        run.internet.stored.clear();
        // The list was read at Start: an edit during the run changes nothing.
        run.uploadList.SetText("d.txt\r\n");
        WriteCapture(run.job.captureFile, Stamped + 60);
    });
    run.StopAfterPause(5);

    run.Run();

    EXPECT_EQ(run.StoredPaths(), listed);
    const auto lines = Lines(run.log.GetText());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], UpdateLine("14:05:09"));
    EXPECT_EQ(lines[1], Colors3);
    EXPECT_EQ(lines[2].rfind("ZIDUREZ: ", 0), 0u) << lines[2];
    EXPECT_NE(run.log.GetText().find(UpdateLine("14:06:09") + Colors3 + "ZIDUREZ: "),
              std::string::npos);
    EXPECT_EQ(run.folder.Names(), std::vector<std::string>{"capture.bmp"});
}

TEST(ExportRoutine, BlankRemoteLocationMeansNoTransfer) {
    RoutineRun run;
    run.job.remoteLocation = " \t ";
    run.uploadList.SetText("a.txt\r\n");
    run.AfterPause(1, [&] { WriteCapture(run.job.captureFile, Stamped); });
    run.StopAfterPause(2);

    run.Run();

    EXPECT_EQ(run.log.GetText(), UpdateLine("14:05:09") + Colors3 + Aborted);
    EXPECT_EQ(run.internet.connections, 0);
}

TEST(ExportRoutine, StopWhileWaitingReplacesTheWaitingLineAfterOnePause) {
    RoutineRun run;
    run.log.SetText("Earlier run\r\n");
    run.AfterPause(1, [&] { EXPECT_EQ(run.log.GetText(), "Earlier run\r\n" + Waiting); });
    run.StopAfterPause(3);

    run.Run();

    EXPECT_EQ(run.log.GetText(), "Earlier run\r\n" + Aborted);
    EXPECT_EQ(run.clock.sleeps, (std::vector<int>{500, 500, 500}));
    EXPECT_EQ(run.clock.priorities,
              (std::vector<ThreadPriority>{ThreadPriority::BelowNormal, ThreadPriority::Normal}));
}

TEST(ExportRoutine, StopDuringAnUpdateEndsItsTransferAfterTheFileUnderWay) {
    RoutineRun run;
    run.job.imageFile = run.folder.File("screen.gif");
    run.job.animationFile = run.folder.File("movie.gif");
    run.job.remoteLocation = "ftp.example.org";
    run.AfterPause(1, [&] { WriteCapture(run.job.captureFile, Stamped); });
    run.internet.onPut = [&] { run.RequestStop(); };

    run.Run();

    EXPECT_EQ(run.StoredPaths(), (std::vector<std::string>{run.job.imageFile}));
    EXPECT_EQ(run.pauses, 1) << "the stop must be seen before the next pause";
    const auto lines = Lines(run.log.GetText());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("ZIDUREZ: ", 0), 0u) << lines[lines.size() - 2];
    EXPECT_EQ(lines.back(), Aborted);
}

TEST(ExportRoutine, EveryUpdateThatRanToItsEndTellsWhetherItFailed) {
    struct Outcomes : UpdateOutcomeSink {
        void UpdateSucceeded(std::int64_t) override { told += 'S'; }
        void UpdateFailed(std::int64_t) override { told += 'F'; }
        std::string told;
    };
    struct Case {
        const char* name;
        std::function<void(RoutineRun&)> setUp;
        const char* told;
    };
    const Case cases[] = {
        {"published", [](RoutineRun&) {}, "S"},
        {"nothing to upload", [](RoutineRun& run) { run.job.imageFile.clear(); }, "S"},
        {"no transfer", [](RoutineRun& run) { run.job.remoteLocation = " "; }, "S"},
        {"image not written",
         [](RoutineRun& run) { run.job.imageFile = run.folder.File("missing/screen.gif"); }, "F"},
        {"animation not written",
         [](RoutineRun& run) { run.job.animationFile = run.folder.File("missing/movie.gif"); },
         "F"},
        {"bitmap rejected",
         [](RoutineRun& run) {
             run.AfterPause(1, [&run] {
                 WriteWholeFile(run.job.captureFile, "not a bitmap, but long enough to be read");
                 SetModificationTime(run.job.captureFile, Stamped);
             });
         },
         "F"},
        {"file not stored", [](RoutineRun& run) { run.internet.everyStoreError = 12003; }, "F"},
        {"stopped in the transfer",
         [](RoutineRun& run) { run.internet.onPut = [&run] { run.RequestStop(); }; }, ""},
    };
    for (const Case& c : cases) {
        RoutineRun run;
        Outcomes outcomes;
        run.job.updateOutcomes = &outcomes;
        run.job.imageFile = run.folder.File("screen.gif");
        run.job.remoteLocation = "ftp.example.org";
        run.uploadList.SetText("listed.txt");
        run.AfterPause(1, [&run] { WriteCapture(run.job.captureFile, Stamped); });
        run.StopAfterPause(2);
        c.setUp(run);

        run.Run();

        EXPECT_EQ(outcomes.told, c.told) << c.name;
    }
}

TEST(ExportRoutine, OnlyALaterSecondCountsAsAnUpdate) {
    RoutineRun run;
    WriteCapture(run.job.captureFile, Stamped);
    run.AfterPause(1, [&] { WriteCapture(run.job.captureFile, Stamped + 1); });
    // Rewritten within the same second, then an older file copied over it.
    run.AfterPause(3, [&] { WriteCapture(run.job.captureFile, Stamped + 1, 0x00FFFF); });
    run.AfterPause(5, [&] { WriteCapture(run.job.captureFile, Stamped - 100, 0xFFFF00); });
    run.AfterPause(7, [&] { WriteCapture(run.job.captureFile, Stamped + 2); });
    run.StopAfterPause(9);

    run.Run();

    EXPECT_EQ(run.log.GetText(),
              UpdateLine("14:05:10") + Colors3 + UpdateLine("14:05:11") + Colors3 + Aborted);
}

TEST(ExportRoutine, RewriteWithinTheSameSecondCountsByItsNanosecondsOrItsSize) {
    struct Case {
        long nanoseconds;
        bool longer;
        bool seen;
    };
    const Case cases[] = {{500000000, false, true}, {0, true, true}, {0, false, false}};
    for (const Case& c : cases) {
        RoutineRun run;
        WriteCapture(run.job.captureFile, Stamped);
        run.AfterPause(1, [&] {
            WriteCapture(run.job.captureFile, Stamped, 0x00FFFF);
            if (c.longer) {
                std::filesystem::resize_file(run.job.captureFile, 200);
            }
            SetModificationTime(run.job.captureFile, Stamped, c.nanoseconds);
        });
        run.StopAfterPause(3);

        run.Run();

        const auto lines = Lines(run.log.GetText());
        EXPECT_EQ(lines.front() == UpdateLine("14:05:09"), c.seen) << c.nanoseconds << c.longer;
        EXPECT_EQ(lines.size(), c.seen ? 3u : 1u) << run.log.GetText();
    }
}

// A capture shorter than its header's picture needs, or one that changed while the routine
// read it, is still being written: its update waits for it at every poll, for at most 10 s.
TEST(ExportRoutine, CaptureStillBeingWrittenIsTriedAgainAtEveryPollForTenSeconds) {
    const std::string failed = "Creating GIF failed: An error occured while exporting ";
    const std::string progress = UpdateLine("14:05:09") + DetectingColorsMessage;
    {
        RoutineRun run;
        run.job.imageFile = run.folder.File("screen.gif");
        run.AfterPause(1, [&] { WritePartOfCapture(run.job.captureFile, 70, Stamped, 1); });
        run.AfterPause(2, [&] { EXPECT_EQ(run.log.GetText(), progress); });
        run.AfterPause(3, [&] { WriteCapture(run.job.captureFile, Stamped + 1); });
        run.StopAfterPause(5);

        run.Run();

        EXPECT_EQ(run.log.GetText(), UpdateLine("14:05:10") + Colors3 + run.job.imageFile +
                                         " (image) created.\r\n" + Aborted);
    }
    {
        RoutineRun run;
        run.job.imageFile = run.folder.File("screen.gif");
        run.AfterPause(1, [&] { WritePartOfCapture(run.job.captureFile, 70, Stamped, 1); });
        run.AfterPause(21, [&] { EXPECT_EQ(run.log.GetText(), progress); });
        run.StopAfterPause(22);

        run.Run();

        const auto lines = Lines(run.log.GetText());
        ASSERT_EQ(lines.size(), 4u) << run.log.GetText();
        EXPECT_EQ(lines[0], UpdateLine("14:05:09"));
        EXPECT_EQ(lines[1].rfind("Number of colours used in screen capture file: ", 0), 0u);
        EXPECT_EQ(lines[2], failed + run.job.imageFile + " (image). \r\n");
        EXPECT_EQ(lines[3], Aborted);
    }
    {
        RoutineRun run;
        run.AfterPause(1, [&] { WritePartOfCapture(run.job.captureFile, 70, Stamped, 1); });
        run.StopAfterPause(3);

        run.Run();

        EXPECT_EQ(run.log.GetText(), UpdateLine("14:05:09") + Aborted);
    }
}

TEST(ExportRoutine, CaptureFileMissingAtTheStartCountsAsAnUpdateWhenItAppears) {
    RoutineRun run;
    run.AfterPause(2, [&] { WriteCapture(run.job.captureFile, Time(1990, 1, 1, 8, 0, 0)); });
    run.AfterPause(4, [&] { std::remove(run.job.captureFile.c_str()); });
    run.StopAfterPause(8);

    run.Run();

    EXPECT_EQ(run.log.GetText(), UpdateLine("08:00:00") + Colors3 + Aborted);
}

TEST(ExportRoutine, CaptureFileHeldByItsWriterIsTriedEvery100MsForTenSeconds) {
    struct Case {
        int failingOpens;
        int stopAtRetry; // 0: no stop
        std::string log;
        int retries;
    };
    const std::string notOpened = "The screen capture file could not be opened.\r\n";
    const Case cases[] = {
        {5, 0, UpdateLine("14:05:09") + Colors3 + Aborted, 5},
        {-1, 0, UpdateLine("14:05:09") + notOpened + Aborted, 100},
        {-1, 3, UpdateLine("14:05:09") + notOpened + Aborted, 3},
    };
    for (const Case& c : cases) {
        RoutineRun run;
        run.AfterPause(1, [&] {
            WriteCapture(run.job.captureFile, Stamped);
            run.clock.failingOpens = c.failingOpens;
        });
        if (c.stopAtRetry) {
            run.AfterRetry(c.stopAtRetry, [&] { run.RequestStop(); });
        } else {
            run.StopAfterPause(2);
        }

        run.Run();

        EXPECT_EQ(run.log.GetText(), c.log) << c.failingOpens;
        EXPECT_EQ(run.retries, c.retries) << c.failingOpens;
    }
}

TEST(ExportRoutine, OwnCaptureIsSeenByTheChangeDetectionOfTheSameCycle) {
    RoutineRun run;
    run.clock.milliseconds = Time(2026, 12, 22, 12, 0, 59) * std::int64_t{1000};
    run.job.captureEnabled = 1;
    run.job.captureInterval = 1;
    run.desktop.screen.width = 2;
    run.desktop.screen.height = 2;
    run.desktop.screen.pixels = {0x102030, 0x102030, 0x102030, 0x102030};
    run.desktop.screen.redMask = 0xFF0000;
    run.desktop.screen.greenMask = 0x00FF00;
    run.desktop.screen.blueMask = 0x0000FF;
    // The minute turns at the second pause; by the third the capture has been made and seen.
    run.AfterPause(3, [&] {
        EXPECT_EQ(run.desktop.calls, std::vector<std::string>{"copy"});
        run.RequestStop();
    });

    run.Run();

    const auto lines = Lines(run.log.GetText());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("----- Update of screen capture file detected: ", 0), 0u);
    EXPECT_EQ(lines[1], "Number of colours used in screen capture file: 1\r\n");
    EXPECT_EQ(lines[2], Aborted);
}

// "Publish now": the next poll updates at once, from the capture as it is, or from a fresh
// own capture outside the due minutes; the request is taken once.
TEST(ExportRoutine, PublishNowUpdatesAtTheNextPollFromTheCaptureAsItIsOrAFreshOne) {
    for (const bool ownCapture : {false, true}) {
        SCOPED_TRACE(ownCapture ? "own capture" : "capture by the host program");
        RoutineRun run;
        WriteCapture(run.job.captureFile, Stamped);
        if (ownCapture) {
            run.clock.milliseconds = Time(2026, 12, 22, 12, 1, 10) * std::int64_t{1000};
            run.job.captureEnabled = 1;
            run.job.captureInterval = 5;
            run.desktop.screen.width = 2;
            run.desktop.screen.height = 2;
            run.desktop.screen.pixels = {0x102030, 0x102030, 0x102030, 0x102030};
            run.desktop.screen.redMask = 0xFF0000;
            run.desktop.screen.greenMask = 0x00FF00;
            run.desktop.screen.blueMask = 0x0000FF;
        }
        run.AfterPause(2, [&] {
            EXPECT_EQ(run.log.GetText(), Waiting);
            run.job.publishNow = true;
        });
        run.StopAfterPause(6);

        run.Run();

        const auto lines = Lines(run.log.GetText());
        ASSERT_EQ(lines.size(), 3u) << run.log.GetText();
        EXPECT_EQ(lines[0].rfind("----- Update of screen capture file detected: ", 0), 0u);
        EXPECT_EQ(lines[1],
                  ownCapture ? "Number of colours used in screen capture file: 1\r\n" : Colors3);
        EXPECT_EQ(lines[2], Aborted);
        EXPECT_EQ(run.desktop.calls,
                  ownCapture ? std::vector<std::string>{"copy"} : std::vector<std::string>{});
        EXPECT_FALSE(run.job.publishNow);
    }
}

} // namespace
