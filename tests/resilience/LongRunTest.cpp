// Thousands of updates in a row, with the fake clock so that they cost no real time: the memory
// the process holds and its open file descriptors must not grow with them.
#include "CaptureFiles.h"
#include "RoutineHarness.h"
#include "TempFolder.h"
#include "WholeFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// Part of the sanitizer runtime's allocator interface, which GCC ships no header for.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr int Updates = 2000;
constexpr int Settled = 100; // updates after which every cache and buffer has its size
constexpr std::int64_t FirstCapture = 1078322400 + 60;
// Allowance for the allocator's own bookkeeping; a leak of one small block per update would
// already exceed it.
constexpr std::size_t MemoryAllowance = 32 * 1024;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator serves every allocation; it counts the bytes in use itself.
std::size_t BytesInUse() {
    return __sanitizer_get_current_allocated_bytes();
}
#else
std::size_t BytesInUse() {
    return mallinfo2().uordblks;
}
#endif

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

TEST(LongRun, TwoThousandUpdatesHoldNoMoreMemoryAndNoMoreFiles) {
    TempFolder folder;
    RoutineHarness run;
    run.job.captureFile = folder.File("screen.bmp");
    run.job.imageFile = folder.File("screen.gif");
    run.job.animationFile = folder.File("movie.gif");
    run.job.remoteLocation = "ftp.example.org";
    const std::string listed = folder.File("listed.txt");
    WriteWholeFile(listed, "listed");
    run.uploadList.SetText(listed + "\r\n");

    const std::size_t descriptorsBefore = OpenDescriptors();
    std::size_t settledBytes = 0;
    std::size_t settledDescriptors = 0;
    std::size_t largestGrowth = 0;
    int updatesDone = 0;
    for (int pause = 1; pause <= Updates + 1; ++pause) {
        run.AfterPause(pause, [&, pause] {
            updatesDone = pause - 1;
            // Each update uploads the image, the animation and the listed file.
            if (pause > 1 && run.internet.stored.size() != 3) {
                ADD_FAILURE() << "update " << updatesDone << " stored "
                              << run.internet.stored.size() << " files";
            }
            run.internet.stored.clear();
            run.internet.events.clear();
            if (updatesDone == Settled) {
                settledBytes = BytesInUse();
                settledDescriptors = OpenDescriptors();
            } else if (updatesDone > Settled) {
                const std::size_t bytes = BytesInUse();
                largestGrowth =
                    std::max(largestGrowth, bytes > settledBytes ? bytes - settledBytes : 0);
            }
            if (pause > Updates) {
                run.job.routineState = RoutineStopRequested;
                return;
            }
            ASSERT_TRUE(
                WriteCapture(run.job.captureFile, 32, 24, pause, FirstCapture + 60 * pause));
        });
    }

    ASSERT_TRUE(run.Run());
    EXPECT_EQ(updatesDone, Updates);
    EXPECT_EQ(run.log.GetText().find("failed"), std::string::npos) << run.log.GetText();
    EXPECT_LE(largestGrowth, MemoryAllowance);
    EXPECT_EQ(OpenDescriptors(), settledDescriptors);
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
    // The span of 60 minutes keeps the last hour of one capture a minute.
    EXPECT_EQ(DecodedPictureCount(run.job.animationFile), 61);
    std::printf("memory in use grew by at most %zu bytes after update %d\n", largestGrowth,
                Settled);
}

} // namespace
