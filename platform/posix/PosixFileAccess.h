#pragma once

#include "FileAccess.h"

// File status and the open with writers denied on a POSIX system. Denying writers is an
// advisory lock: readers hold a shared flock(2) lock while they read, writers that rewrite a
// file in place take an exclusive one.
class PosixFileAccess final : public FileAccess {
public:
    bool GetFileStatus(const std::string& path, FileStatus& status) override;
    std::FILE* OpenDenyingWriters(const std::string& path) override;
    bool GetFileStatus(std::FILE* file, FileStatus& status) override;
};
