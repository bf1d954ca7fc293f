#pragma once

#include "Clock.h"

// The clock and file services of a POSIX system. Denying writers is an advisory lock: readers
// hold a shared flock(2) lock while they read, writers that rewrite a file in place take an
// exclusive one. Thread priorities are per-thread nice values (Linux); below normal is one
// step above the thread's nice value at its first priority change, and a system that refuses
// to give it back (an unprivileged process may not lower its nice value) leaves it there.
class PosixClock final : public Clock {
public:
    void Sleep(int milliseconds) override;
    std::int64_t Now() override;
    std::int64_t SteadyMilliseconds() override;
    std::tm LocalTime(std::int64_t time) override;
    bool GetFileStatus(const std::string& path, FileStatus& status) override;
    std::FILE* OpenDenyingWriters(const std::string& path) override;
    bool GetFileStatus(std::FILE* file, FileStatus& status) override;
    void SetThreadPriority(ThreadPriority priority) override;
};
