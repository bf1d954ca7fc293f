// The capture file truncated or replaced by its producer after the routine counted its colours
// and before it read the pixels again for the image or the frame: the update is taken back and
// tried again at the next poll with the file as it then is, for at most 10 s; no crash, every GIF
// file whole, what could not be written reported and kept as it was, and the next update whole.
#include "CaptureFiles.h"
#include "ColorCensus.h"
#include "RoutineHarness.h"
#include "TempFolder.h"
#include "WholeFiles.h"

#include <fcntl.h>
#include <filesystem>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

constexpr std::int64_t FirstCapture = 1078322400 + 60;
constexpr int Width = 64;
constexpr int Height = 48;
constexpr int SettlePolls = 20; // 10 s of 500 ms polls
const std::string Failed = "Creating GIF failed: An error occured while exporting ";
const std::string AnimationUpdated = "Animation updated successfully.\r\n";
const std::string Waiting = "Waiting for update of screen capture file...\r\n";

enum class Change { TruncatedToHalf, Emptied, ReplacedByALargerPicture, ReplacedBySameSize };
// How the changed update ends: whole from the changed file, both files failed after waiting
// 10 s for a short file to grow, or rejected for holding no bitmap.
enum class Outcome { Whole, FailedAfterWaiting, Rejected };

struct ChangeCase {
    const char* name;
    std::string cue; // the log line after which the capture changes
    Change change;
    Outcome outcome;
    bool imageKept;     // the image is the one from before the update, byte for byte
    int imageWidth;     // of the image after the update
    int framesAdded;    // to the animation by the update
    int lastFrameWidth; // of the animation's last frame after the update
};

// Names the case in test listings.
void PrintTo(const ChangeCase& change, std::ostream* out) {
    *out << change.name;
}

const std::string ImageCue = "Exporting screen capture file...\r\n";
const std::string FrameCue = "Adding screen capture file to animation...\r\n";

// Changed before the frame, the image of the counted capture has been written already; changed
// while the frame reads it, the frame of the changed file stays, and the update that follows
// adds it once more.
const ChangeCase Cases[] = {
    {"TruncatedBeforeTheImage", ImageCue, Change::TruncatedToHalf, Outcome::FailedAfterWaiting,
     true, Width, 0, Width},
    {"EmptiedBeforeTheImage", ImageCue, Change::Emptied, Outcome::Rejected, true, Width, 0, Width},
    {"LargerBeforeTheImage", ImageCue, Change::ReplacedByALargerPicture, Outcome::Whole, false, 96,
     1, 96},
    {"SameSizeBeforeTheImage", ImageCue, Change::ReplacedBySameSize, Outcome::Whole, false, Width,
     1, Width},
    {"TruncatedBeforeTheFrame", FrameCue, Change::TruncatedToHalf, Outcome::FailedAfterWaiting,
     false, Width, 0, Width},
    {"EmptiedBeforeTheFrame", FrameCue, Change::Emptied, Outcome::Rejected, false, Width, 0, Width},
    {"LargerBeforeTheFrame", FrameCue, Change::ReplacedByALargerPicture, Outcome::Whole, false, 96,
     2, 96},
};

void SetWriteTime(const std::string& path, std::int64_t time) {
    const timespec times[2] = {{static_cast<time_t>(time), 0}, {static_cast<time_t>(time), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void ChangeCapture(const std::string& path, Change change, std::int64_t time) {
    switch (change) {
    case Change::TruncatedToHalf:
        std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
        SetWriteTime(path, time);
        break;
    case Change::Emptied:
        std::filesystem::resize_file(path, 0);
        SetWriteTime(path, time);
        break;
    case Change::ReplacedByALargerPicture:
        ASSERT_TRUE(WriteCapture(path, 96, 72, 50, time));
        break;
    case Change::ReplacedBySameSize:
        ASSERT_TRUE(WriteCapture(path, Width, Height, 51, time));
        break;
    }
}

// Width of the first and of the last picture of a GIF file; -1 when giflib cannot read it.
std::pair<int, int> PictureWidths(const std::string& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) {
        return {-1, -1};
    }
    std::pair<int, int> widths{-1, -1};
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
        widths = {gif->SavedImages[0].ImageDesc.Width,
                  gif->SavedImages[gif->ImageCount - 1].ImageDesc.Width};
    }
    DGifCloseFile(gif, &error);
    return widths;
}

// The lines of the `update`th update, without its first two (update and colour count).
std::vector<std::string> UpdateLines(const std::string& log, int update) {
    std::vector<std::string> found;
    int seen = -1;
    for (const std::string& line : LogLines(log)) {
        if (line.find("Update of screen capture file detected") != std::string::npos) {
            ++seen;
        } else if (seen == update && (line.rfind("Waiting for update", 0) == 0 ||
                                      line.rfind("Export routine aborted", 0) == 0)) {
            break;
        } else if (seen == update && line.rfind("Number of colours", 0) != 0) {
            found.push_back(line);
        }
    }
    return found;
}

class CaptureChanged : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(CaptureChanged, AfterTheColourCount) {
    const ChangeCase& change = GetParam();
    TempFolder folder;
    RoutineHarness run;
    run.job.captureFile = folder.File("screen.bmp");
    run.job.imageFile = folder.File("screen.gif");
    run.job.animationFile = folder.File("movie.gif");
    std::string imageBefore;
    int framesBefore = 0;
    int endedAtPause = 0;
    const auto capture = [&](int variant) {
        ASSERT_TRUE(
            WriteCapture(run.job.captureFile, Width, Height, variant, FirstCapture + 60 * variant));
    };
    run.AfterPause(1, [&] { capture(1); });
    run.AfterPause(2, [&] {
        run.log.When(change.cue, [&] {
            imageBefore = ReadWholeFile(run.job.imageFile);
            framesBefore = DecodedPictureCount(run.job.animationFile);
            ChangeCapture(run.job.captureFile, change.change, FirstCapture + 150);
            run.log.When(Waiting, [&] { endedAtPause = run.pauses; });
        });
        capture(2);
    });
    const int lastPause = 2 + SettlePolls + 1;
    run.AfterPause(lastPause, [&] {
        EXPECT_EQ(PictureWidths(run.job.imageFile).first, change.imageWidth);
        if (change.imageKept) {
            EXPECT_EQ(ReadWholeFile(run.job.imageFile), imageBefore);
        }
        EXPECT_EQ(DecodedPictureCount(run.job.animationFile), framesBefore + change.framesAdded);
        EXPECT_EQ(PictureWidths(run.job.animationFile).second, change.lastFrameWidth);
        EXPECT_EQ(folder.Names().size(), 3u);
        capture(4);
    });
    run.StopAfterPause(lastPause + 1);

    ASSERT_TRUE(run.Run());
    const std::string& image = run.job.imageFile;
    const std::string& animation = run.job.animationFile;
    const std::string log = run.log.GetText();
    const std::vector<std::string> whole = {
        image + " (image) created.\r\n", animation + " (animation) created.\r\n", AnimationUpdated};
    const std::vector<std::string> failed = {Failed + image + " (image). \r\n",
                                             Failed + animation + " (animation).\r\n",
                                             AnimationUpdated};
    const std::vector<std::string> rejected = {std::string(NotABitmapMessage) + "\r\n"};
    const auto& changed = change.outcome == Outcome::Whole                ? whole
                          : change.outcome == Outcome::FailedAfterWaiting ? failed
                                                                          : rejected;
    EXPECT_EQ(UpdateLines(log, 1), changed) << log;
    if (change.outcome == Outcome::FailedAfterWaiting) {
        EXPECT_EQ(endedAtPause, 2 + SettlePolls);
    } else {
        EXPECT_EQ(endedAtPause, 3) << "tried again at the next poll";
    }
    EXPECT_EQ(UpdateLines(log, 2), whole) << log;
    EXPECT_EQ(PictureWidths(image).first, Width);
    EXPECT_EQ(PictureWidths(animation).second, Width);
}

INSTANTIATE_TEST_SUITE_P(Capture, CaptureChanged, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
