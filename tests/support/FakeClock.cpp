#include "FakeClock.h"

#include "PosixClock.h"

bool FakeClock::GetFileStatus(const std::string& path, FileStatus& status) {
    return PosixClock().GetFileStatus(path, status);
}

std::FILE* FakeClock::OpenDenyingWriters(const std::string& path) {
    if (failingOpens != 0) {
        if (failingOpens > 0) {
            --failingOpens;
        }
        return nullptr;
    }
    return PosixClock().OpenDenyingWriters(path);
}

bool FakeClock::GetFileStatus(std::FILE* file, FileStatus& status) {
    return PosixClock().GetFileStatus(file, status);
}
