/*
 * Runs the POSIX file access and thread priority classes against the real system, with scratch
 * files, a named pipe and a worker thread. The file cases check status by path and by open stream,
 * and that a file opened for reading shuts out flock writers until it is closed. The priority case
 * compares nice values before and after on a thread of its own.
 */
#include "PosixFileAccess.h"
#include "PosixThreadPriorityControl.h"

#include "TempFolder.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Holds ten bytes under a random name, so that runs side by side do not meet. The destructor
// removes whatever file has the path by then, including one renamed over it.
struct ScratchFile {
    ScratchFile() {
        std::random_device random;
        path = (std::filesystem::temp_directory_path() /
                ("vellicor-posix-" + std::to_string(random()) + ".bmp"))
                   .string();
        std::ofstream(path, std::ios::binary) << "0123456789";
    }
    ~ScratchFile() { std::remove(path.c_str()); }
    std::string path;
};

// Sets access and modification time alike. A failed assertion returns from this helper only; the
// calling test goes on, marked as failed.
void SetModificationTime(const std::string& path, std::int64_t seconds, long nanoseconds) {
    const timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                               {static_cast<time_t>(seconds), nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(PosixFileAccess, FileStatusHasTheModificationTimeToTheNanosecondAndTheSize) {
    ScratchFile file;
    // The largest nanosecond value there is: rounding would carry into the seconds, and a coarser
    // clock would lose digits.
    SetModificationTime(file.path, 1078322709, 999999999);
    PosixFileAccess files;
    FileStatus status;
    ASSERT_TRUE(files.GetFileStatus(file.path, status));
    EXPECT_EQ(status.modificationTime, 1078322709);
    EXPECT_EQ(status.modificationNanoseconds, 999999999);
    EXPECT_EQ(status.size, 10);

    // A failed query must leave the caller's values as they were.
    FileStatus kept{42, 7};
    EXPECT_FALSE(files.GetFileStatus(file.path + ".missing", kept));
    EXPECT_EQ(kept.modificationTime, 42);
    EXPECT_EQ(kept.size, 7);
}

TEST(PosixFileAccess, OpenFileDeniesWritersUntilItIsClosed) {
    ScratchFile file;
    PosixFileAccess files;
    // A flock lock belongs to the open file description, so this descriptor competes with the
    // readers below although they share one process.
    const int writer = open(file.path.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);

    ASSERT_EQ(flock(writer, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(files.OpenDenyingWriters(file.path), nullptr) << "opened while a writer held it";
    ASSERT_EQ(flock(writer, LOCK_UN), 0);

    std::FILE* reader = files.OpenDenyingWriters(file.path);
    ASSERT_NE(reader, nullptr);
    std::FILE* secondReader = files.OpenDenyingWriters(file.path);
    EXPECT_NE(secondReader, nullptr) << "readers do not exclude each other";
    EXPECT_NE(flock(writer, LOCK_EX | LOCK_NB), 0) << "a writer got in while it was read";
    char text[4] = {};
    EXPECT_EQ(std::fread(text, 1, 3, reader), 3u);
    EXPECT_STREQ(text, "012");
    // Both readers must be closed before the writer can have its lock, as one shared lock left
    // over would still refuse it.
    std::fclose(reader);
    if (secondReader) {
        std::fclose(secondReader);
    }
    EXPECT_EQ(flock(writer, LOCK_EX | LOCK_NB), 0);
    close(writer);

    EXPECT_EQ(files.OpenDenyingWriters(file.path + ".missing"), nullptr);
}

TEST(PosixFileAccess, OnlyARegularFileIsOpenedAndANamedPipeDoesNotBlock) {
    const TempFolder folder("vellicor-posix-");
    const auto pipe = folder.File("capture.bmp");
    // Opening a pipe for reading normally waits for a writer. None comes here, so an open that
    // blocks would hang the test.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    PosixFileAccess files;
    EXPECT_EQ(files.OpenDenyingWriters(pipe), nullptr);
    EXPECT_EQ(files.OpenDenyingWriters(folder.path.string()), nullptr);
}

TEST(PosixFileAccess, StatusOfAnOpenFileStaysWithItWhenAnotherIsRenamedOverIt) {
    ScratchFile file;
    SetModificationTime(file.path, 1000, 0);
    PosixFileAccess files;
    std::FILE* open = files.OpenDenyingWriters(file.path);
    ASSERT_NE(open, nullptr);
    const std::string replacement = file.path + ".new";
    std::ofstream(replacement, std::ios::binary) << "longer replacement";
    SetModificationTime(replacement, 2000, 0);
    // The path now leads to the new file of 18 bytes from second 2000, while the stream still
    // holds the old one.
    std::filesystem::rename(replacement, file.path);

    FileStatus status;
    ASSERT_TRUE(files.GetFileStatus(open, status));
    EXPECT_EQ(status.modificationTime, 1000);
    EXPECT_EQ(status.size, 10);
    std::fclose(open);
}

TEST(PosixThreadPriorityControl, BelowNormalPriorityIsOneNiceStepForTheCallingThreadOnly) {
    const int processNice = getpriority(PRIO_PROCESS, 0);
    int lowered = 0;
    int restored = 0;
    // Linux keeps a nice value for each thread. A worker takes the change, so a priority that
    // cannot be raised again ends with it and does not stay with the thread that runs the other
    // tests.
    std::thread worker([&] {
        PosixThreadPriorityControl threads;
        const id_t thread = static_cast<id_t>(gettid());
        const int normal = getpriority(PRIO_PROCESS, thread);
        threads.SetThreadPriority(ThreadPriority::BelowNormal);
        lowered = getpriority(PRIO_PROCESS, thread) - normal;
        threads.SetThreadPriority(ThreadPriority::Normal);
        restored = getpriority(PRIO_PROCESS, thread) - normal;
    });
    worker.join();
    EXPECT_EQ(lowered, 1);
    // An unprivileged process may not lower a nice value again; the priority stays low then.
    if (geteuid() == 0) {
        EXPECT_EQ(restored, 0);
    }
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), processNice);
}

} // namespace
