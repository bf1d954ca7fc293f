#pragma once

#include "Clock.h"
#include "FileAccess.h"
#include "ThreadPriorityControl.h"

#include <cstdint>
#include <functional>
#include <vector>

// A clock whose sleeps cost no real time: every Sleep moves the fake time on and then gives
// the test a say through `onSleep`. Local time is UTC, so that tests read the same everywhere.
// Files are real, opened and read through the posix file access; thread priorities are only
// recorded.
class FakeClock : public Clock, public FileAccess, public ThreadPriorityControl {
public:
    explicit FakeClock(std::int64_t start) : milliseconds(start * 1000) {}

    void Sleep(int duration) override {
        milliseconds += duration;
        sleeps.push_back(duration);
        if (onSleep) {
            onSleep();
        }
    }
    std::int64_t Now() override { return milliseconds / 1000; }
    std::int64_t SteadyMilliseconds() override { return milliseconds; }
    std::tm LocalTime(std::int64_t time) override {
        const std::time_t t = static_cast<std::time_t>(time);
        std::tm broken{};
        gmtime_r(&t, &broken);
        return broken;
    }
    bool GetFileStatus(const std::string& path, FileStatus& status) override;
    std::FILE* OpenDenyingWriters(const std::string& path) override;
    bool GetFileStatus(std::FILE* file, FileStatus& status) override;
    std::FILE* OpenRegularFile(const std::string& path) override;
    std::unique_ptr<FileReplacement> ReplaceFile(const std::string& target) override;
    std::string UnwritableFolder(const std::string& target) override;
    std::string ForeignLink(const std::string& path) override;
    std::string HomeFolder() override;
    bool FolderExists(const std::string& path) override;
    bool CreateFolders(const std::string& path, std::string& reason) override;
    void SetThreadPriority(ThreadPriority priority) override { priorities.push_back(priority); }

    std::int64_t milliseconds; // the fake time, since the epoch
    std::function<void()> onSleep;
    std::vector<int> sleeps;
    std::vector<ThreadPriority> priorities;
    // Opens that fail before the real open is tried; -1 lets every open fail.
    int failingOpens = 0;
};
