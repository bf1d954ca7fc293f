#include "WebPageUpdate.h"

#include "ExportJob.h"
#include "FakeClock.h"
#include "MemoryTextControl.h"
#include "StatusLog.h"
#include "TempFolder.h"
#include "WholeFiles.h"

#include <gtest/gtest.h>

namespace {

// 2027-01-02 14:03:20 UTC, the fake clock's local time.
constexpr std::int64_t Now = 1798898600;

TEST(WebPageUpdate, StatusTellsTheNextDueCaptureAndThePageWhenItIsLate) {
    const struct {
        const char* name;
        std::uint8_t captureEnabled;
        int interval;
        std::int64_t now;
        const char* next;
        int staleMinutes;
    } cases[] = {
        {"a host program's capture", 0, 5, Now, "null", 15},
        {"every 5 minutes", 1, 5, Now, "\"2027-01-02T14:05:00+00:00\"", 10},
        {"in a due minute: the next one", 1, 5, Now + 100, "\"2027-01-02T14:10:00+00:00\"", 10},
        {"every 7: the hour comes first", 1, 7, Now + 55 * 60, "\"2027-01-02T15:00:00+00:00\"", 14},
        {"every minute", 1, 1, Now, "\"2027-01-02T14:04:00+00:00\"", 2},
        {"above the hour: once an hour", 1, 90, Now, "\"2027-01-02T15:00:00+00:00\"", 120},
        {"no interval: never due", 1, 0, Now, "null", 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        FakeClock clock(c.now);
        MemoryTextControl control;
        StatusLog statusLog(control);
        ExportJob job;
        job.imageFile = folder.File("screen.gif");
        job.captureEnabled = c.captureEnabled;
        job.captureInterval = c.interval;
        WebPageUpdate page(job, clock, clock, statusLog);
        std::vector<std::string> uploads{job.imageFile};
        ASSERT_TRUE(page.Publish({Now - 20, 640, 480, 0}, uploads));
        EXPECT_EQ(uploads, (std::vector<std::string>{job.imageFile, folder.File("index.html"),
                                                     folder.File("status.json")}));
        EXPECT_EQ(ReadWholeFile(folder.File("status.json")),
                  std::string("{\"time\":\"2027-01-02T14:03:00+00:00\",\"next\":") + c.next +
                      ",\"width\":640,\"height\":480,\"frames\":0,\"image\":\"screen.gif\","
                      "\"animation\":null}\n");
        EXPECT_NE(ReadWholeFile(folder.File("index.html"))
                      .find("data-stale=\"" + std::to_string(c.staleMinutes) + "\""),
                  std::string::npos);
    }
}

TEST(WebPageUpdate, WithoutAnImageThePageGoesBesideTheAnimation) {
    TempFolder folder;
    std::filesystem::create_directory(folder.path / "movies");
    FakeClock clock(Now);
    MemoryTextControl control;
    StatusLog statusLog(control);
    ExportJob job;
    job.animationFile = folder.File("movies/movie.gif");
    WebPageUpdate page(job, clock, clock, statusLog);
    std::vector<std::string> uploads;
    ASSERT_TRUE(page.Publish({Now, 16, 16, 3}, uploads));
    EXPECT_EQ(uploads, (std::vector<std::string>{folder.File("movies/index.html"),
                                                 folder.File("movies/status.json")}));
    const std::string status = ReadWholeFile(folder.File("movies/status.json"));
    EXPECT_NE(status.find("\"frames\":3,\"image\":null,\"animation\":\"movie.gif\""),
              std::string::npos)
        << status;
}

} // namespace
