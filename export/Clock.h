#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

// A file's status as the export routine compares it.
struct FileStatus {
    std::int64_t modificationTime = 0; // seconds since the epoch, whole seconds
    std::int64_t size = 0;             // bytes
    // Within the second, so that a file rewritten within one second tells its writes apart.
    std::int64_t modificationNanoseconds = 0;

    bool operator==(const FileStatus&) const = default;
};

enum class ThreadPriority { BelowNormal, Normal };

// The time and file services the export routine polls with. The system's own is the posix
// clock; tests put in one that sleeps no real time.
class Clock {
public:
    virtual ~Clock() = default;

    virtual void Sleep(int milliseconds) = 0;
    // Seconds since the epoch.
    virtual std::int64_t Now() = 0;
    // A time that only moves forward, whatever is done to the calendar clock: for waits.
    virtual std::int64_t SteadyMilliseconds() = 0;
    // `time` broken down in local time, as localtime_r gives it.
    virtual std::tm LocalTime(std::int64_t time) = 0;
    // False when the file cannot be found; `status` is then left as it was.
    virtual bool GetFileStatus(const std::string& path, FileStatus& status) = 0;
    // Opens a file for reading while denying writers; null while that cannot be had (the
    // file is missing or a writer holds it). The caller closes it with std::fclose.
    virtual std::FILE* OpenDenyingWriters(const std::string& path) = 0;
    // The status of an open file.
    virtual bool GetFileStatus(std::FILE* file, FileStatus& status) = 0;
    // Of the calling thread; best effort.
    virtual void SetThreadPriority(ThreadPriority priority) = 0;
};
