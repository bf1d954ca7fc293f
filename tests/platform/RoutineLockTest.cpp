// The user's runtime folder and the routine's lock in it, held by one process at a time.
#include "PosixRoutineLock.h"
#include "RuntimeFolder.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Whether a new process of this user's would get the lock in `folder`, and who it is told
// holds it.
std::pair<bool, std::int64_t> TriedInAnotherProcess(const std::string& folder) {
    // Carries the child's answer back: -1 when it got the lock, otherwise the process it was told
    // holds it.
    int channel[2];
    if (pipe(channel) != 0) {
        return {false, -1};
    }
    const pid_t child = fork();
    if (child == 0) {
        PosixRoutineLock lock(folder);
        std::int64_t holder = 0;
        const bool acquired = lock.Acquire(holder);
        const std::int64_t answer = acquired ? -1 : holder;
        // Leaves at once, without running destructors or the exit handlers inherited from the test
        // program. A lock taken for the trial goes with the process.
        _exit(write(channel[1], &answer, sizeof answer) == sizeof answer ? 0 : 1);
    }
    // With the parent's copy of the write end closed, a child that dies without answering makes
    // the read return 0 instead of blocking for good.
    close(channel[1]);
    std::int64_t answer = 0;
    const bool read = ::read(channel[0], &answer, sizeof answer) == sizeof answer;
    close(channel[0]);
    // Waits for the child to be gone, so that a lock it took is free again before the caller goes
    // on.
    waitpid(child, nullptr, 0);
    // A failed read gives false and -1, which matches no real holder.
    return {read && answer == -1, read ? answer : -1};
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    // Keeps the permission bits and drops the file type. A path that cannot be examined gives 0,
    // which differs from the modes expected here.
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(RoutineLock, HeldByOneProcessWhichTheOthersAreToldOf) {
    TempFolder folder;
    PosixRoutineLock lock(folder.path.string());
    std::int64_t holder = 0;
    ASSERT_TRUE(lock.Acquire(holder));
    EXPECT_EQ(TriedInAnotherProcess(folder.path.string()),
              std::make_pair(false, static_cast<std::int64_t>(getpid())));
    EXPECT_EQ(ModeOf(folder.File("vellicor-routine.lock")), 0600u);

    // A run started while the last one's thread still lets go keeps it.
    ASSERT_TRUE(lock.Acquire(holder));
    // The lock was acquired twice, so the first Release must leave it held and only the second
    // frees it.
    lock.Release();
    EXPECT_FALSE(TriedInAnotherProcess(folder.path.string()).first);
    lock.Release();
    EXPECT_TRUE(TriedInAnotherProcess(folder.path.string()).first) << "free once released";
    EXPECT_EQ(RoutineLock::AlreadyRunningMessage(4242),
              "The export routine is already running in another copy of Vellicor (process "
              "4242).");
}

TEST(RoutineLock, HolderKilledLeavesItFree) {
    TempFolder folder;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        PosixRoutineLock lock(folder.path.string());
        std::int64_t other = 0;
        const char taken = lock.Acquire(other) ? 1 : 0;
        // Sent only after Acquire has returned, so once the parent has read the byte, the question
        // of who holds the lock is settled.
        [[maybe_unused]] const auto written = write(ready[1], &taken, 1);
        // Keeps the process, and the lock with it, alive until the parent kills it.
        pause();
        _exit(0);
    }
    char taken = 0;
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    ASSERT_EQ(taken, 1);
    EXPECT_EQ(TriedInAnotherProcess(folder.path.string()),
              std::make_pair(false, static_cast<std::int64_t>(holder)));
    // SIGKILL cannot be caught, so neither Release nor a destructor runs in the holder; the lock
    // has to come free through the end of the process alone.
    kill(holder, SIGKILL);
    // kill returns before the process is necessarily gone, so trying the lock without this wait
    // could still find it held.
    waitpid(holder, nullptr, 0);
    EXPECT_TRUE(TriedInAnotherProcess(folder.path.string()).first);
    close(ready[0]);
    close(ready[1]);
}

TEST(RuntimeFolder, OnlyAPrivateFolderOfTheUsersOwnIsUsed) {
    TempFolder folder;
    const std::string state = folder.File("state");
    const std::string fallback = state + "/Vellicor/runtime";
    const std::string privateRun = folder.File("run");
    const std::string openRun = folder.File("open");
    fs::create_directory(privateRun);
    fs::create_directory(openRun);
    // Sets the modes outright, because the ones given at creation depend on the umask. The two
    // folders then differ only in being closed or open to others.
    fs::permissions(privateRun, fs::perms::owner_all);
    fs::permissions(openRun, fs::perms::all);
    fs::create_directory_symlink(privateRun, folder.File("link"));
    // The test does not create this folder, so the first case that falls back needs
    // UserRuntimeFolder to make the whole path down to "runtime".
    ScopedEnvironment stateHome("XDG_STATE_HOME", state.c_str());
    struct Case {
        // A null pointer stands for the variable being unset, which is a case apart from its being
        // set to "".
        const char* runtime; // XDG_RUNTIME_DIR
        std::string expected;
    };
    const Case cases[] = {
        {privateRun.c_str(), privateRun},
        {nullptr, fallback},
        {"", fallback},
        {openRun.c_str(), fallback},
        {folder.File("link").c_str(), fallback},
        {folder.File("missing").c_str(), fallback},
        {"relative/run", fallback},
    };
    for (const Case& test : cases) {
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", test.runtime);
        EXPECT_EQ(UserRuntimeFolder(), test.expected) << (test.runtime ? test.runtime : "unset");
    }
    EXPECT_EQ(ModeOf(fallback), 0700u);

    // A fallback folder opened up is closed again; one that is no folder is not used.
    fs::permissions(fallback, fs::perms::all);
    ScopedEnvironment unset("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(UserRuntimeFolder(), fallback);
    EXPECT_EQ(ModeOf(fallback), 0700u);
    // Works only while the folder is empty, so asking for the runtime folder must not have left
    // anything in it.
    fs::remove(fallback);
    fs::create_symlink(openRun, fallback);
    // With the runtime variable unset and a link in the fallback's place there is no folder left
    // to offer, and the answer is the empty string.
    EXPECT_EQ(UserRuntimeFolder(), "");
}

TEST(RuntimeFolder, FallbackFolderOfAnotherUserIsNeverUsed) {
    // Only root can give a folder away with chown, so the test is skipped for an ordinary user.
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a folder of another user's";
    }
    TempFolder folder;
    const std::string state = folder.File("state");
    fs::create_directories(state + "/Vellicor/runtime");
    ASSERT_EQ(chown((state + "/Vellicor/runtime").c_str(), 65534, 65534), 0);
    // The mode is exactly what a good fallback has, so the owner is the only reason left to refuse
    // the folder.
    fs::permissions(state + "/Vellicor/runtime", fs::perms::owner_all);
    ScopedEnvironment stateHome("XDG_STATE_HOME", state.c_str());
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(UserRuntimeFolder(), "");
    PosixRoutineLock lock;
    std::int64_t holder = 0;
    EXPECT_TRUE(lock.Acquire(holder)) << "no lock to be had keeps nobody from running";
    // Shows that Acquire succeeded without a lock, and not by using the refused folder after all.
    EXPECT_FALSE(fs::exists(state + "/Vellicor/runtime/vellicor-routine.lock"));
}

} // namespace
