// A host program that writes its capture in pieces into the same file, as a slow disk or a
// slow program does: the routine on the real clock and file system waits until the file is
// whole and exports every capture once, never half of one.
#include "CaptureFiles.h"
#include "ExportRoutine.h"
#include "PosixClock.h"
#include "PosixFileAccess.h"
#include "PosixThreadPriorityControl.h"
#include "RoutineHarness.h"
#include "TempFolder.h"
#include "WholeFiles.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr std::size_t Piece = 64 * 1024;
constexpr auto PieceGap = std::chrono::milliseconds(60);

// Rewrites `path` in place with `bytes`, one piece at a time, over about 0.6 s.
void WriteSlowly(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::size_t at = 0; at < bytes.size(); at += Piece) {
        out.write(bytes.data() + at,
                  static_cast<std::streamsize>(std::min(Piece, bytes.size() - at)));
        out.flush();
        std::this_thread::sleep_for(PieceGap);
    }
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(SlowWriter, EveryCaptureWrittenInPiecesIsExportedOnceWhole) {
    TempFolder folder;
    // The harness's job, log and FTP server, on the real clock and a thread of their own.
    RoutineHarness run;
    ExportJob& job = run.job;
    job.captureFile = folder.File("screen.bmp");
    job.imageFile = folder.File("screen.gif");
    job.animationFile = folder.File("movie.gif");
    const int captures = 3;
    std::vector<std::string> pictures;
    for (int variant = 0; variant < captures; ++variant) {
        const std::string made = folder.File("made.bmp");
        ASSERT_TRUE(WriteCapture(made, 400, 400, variant, 0));
        pictures.push_back(ReadWholeFile(made));
        std::remove(made.c_str());
    }
    ASSERT_GT(pictures.front().size(), 9 * Piece);

    PosixClock clock;
    PosixFileAccess files;
    PosixThreadPriorityControl threads;
    job.routineState = RoutineStarting;
    std::thread routine([&] {
        ExportRoutine(&job, {clock, files, threads, run.internet, nullptr});
    });
    for (const std::string& picture : pictures) {
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        WriteSlowly(job.captureFile, picture);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    job.routineState = RoutineStopRequested;
    routine.join();

    const std::string text = run.log.GetText();
    EXPECT_EQ(Count(text, "Creating GIF failed"), 0u) << text;
    EXPECT_EQ(Count(text, job.imageFile + " (image) created."), 3u) << text;
    EXPECT_EQ(Count(text, "Animation updated successfully."), 3u) << text;
    EXPECT_EQ(DecodedPictureCount(job.animationFile), captures);
    EXPECT_EQ(DecodedPictureCount(job.imageFile), 1);
}

} // namespace
