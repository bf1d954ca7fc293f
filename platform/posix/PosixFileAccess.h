#pragma once

#include "FileAccess.h"

// The file system of a POSIX system. Denying writers is an advisory lock: readers hold a
// shared flock(2) lock while they read, writers that rewrite a file in place take an
// exclusive one. Files are read through OpenRegularFile and replaced through ReplacementFile.
class PosixFileAccess final : public FileAccess {
public:
    bool GetFileStatus(const std::string& path, FileStatus& status) override;
    std::FILE* OpenDenyingWriters(const std::string& path) override;
    bool GetFileStatus(std::FILE* file, FileStatus& status) override;
    std::string HomeFolder() override;
    bool FolderExists(const std::string& path) override;
    bool CreateFolders(const std::string& path, std::string& reason) override;
    std::FILE* OpenRegularFile(const std::string& path) override;
    std::unique_ptr<FileReplacement> ReplaceFile(const std::string& target) override;
    std::string UnwritableFolder(const std::string& target) override;
    std::string ForeignLink(const std::string& path) override;
};
