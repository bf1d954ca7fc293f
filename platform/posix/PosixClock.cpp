#include "PosixClock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

FileStatus StatusOf(const struct stat& info) {
    return {static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

} // namespace

void PosixClock::Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::int64_t PosixClock::Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::int64_t PosixClock::SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::tm PosixClock::LocalTime(std::int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

bool PosixClock::GetFileStatus(const std::string& path, FileStatus& status) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    status = StatusOf(info);
    return true;
}

std::FILE* PosixClock::OpenDenyingWriters(const std::string& path) {
    // Opened without blocking, so that a named pipe or a device in place of the capture cannot
    // hold the worker; only a regular file is read.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(descriptor);
        return nullptr;
    }
    // The lock goes with the descriptor: std::fclose releases it.
    if (flock(descriptor, LOCK_SH | LOCK_NB) != 0) {
        close(descriptor);
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "rb");
    if (!file) {
        close(descriptor);
    }
    return file;
}

bool PosixClock::GetFileStatus(std::FILE* file, FileStatus& status) {
    struct stat info {};
    if (fstat(fileno(file), &info) != 0) {
        return false;
    }
    status = StatusOf(info);
    return true;
}

void PosixClock::SetThreadPriority(ThreadPriority priority) {
    // On Linux a nice value set for a thread id applies to that thread alone.
    const id_t thread = static_cast<id_t>(gettid());
    thread_local const int normal = [thread] {
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, thread);
        return errno == 0 ? nice : 0;
    }();
    setpriority(PRIO_PROCESS, thread,
                priority == ThreadPriority::BelowNormal ? normal + 1 : normal);
}
