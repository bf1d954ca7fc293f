// A kill in the instant between naming a new GIF file and renaming it over the old one leaves
// it under its temporary name; the next write of the same file takes it away, and nothing else.
#include "CaptureFiles.h"
#include "RoutineHarness.h"
#include "TempFolder.h"
#include "WholeFiles.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

TEST(Leftover, TemporaryFilesOfTheGifFilesGoWithTheirNextWrite) {
    TempFolder folder;
    RoutineHarness run;
    run.job.captureFile = folder.File("screen.bmp");
    run.job.imageFile = folder.File("screen.gif");
    run.job.animationFile = folder.File("movie.gif");
    const std::vector<std::string> leftovers = {"screen.gif.0123abcd.tmp",
                                                "movie.gif.fedcba98.tmp"};
    const std::vector<std::string> others = {"screen.gif.0123abcd.tmp.keep",
                                             "screen.gif.notmine.tmp", "other.gif.0123abcd.tmp",
                                             "screen.gif.0123ABCD.tmp"};
    for (const auto& names : {leftovers, others}) {
        for (const std::string& name : names) {
            WriteWholeFile(folder.File(name), "left behind");
        }
    }
    run.AfterPause(1,
                   [&] { ASSERT_TRUE(WriteCapture(run.job.captureFile, 16, 8, 1, 1078322460)); });
    run.StopAfterPause(2);

    ASSERT_TRUE(run.Run());
    std::vector<std::string> expected = others;
    expected.insert(expected.end(), {"movie.gif", "screen.bmp", "screen.gif"});
    std::sort(expected.begin(), expected.end());
    auto names = folder.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
}

} // namespace
