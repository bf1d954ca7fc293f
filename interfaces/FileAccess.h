#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// A file's status as the export routine compares it.
struct FileStatus {
    std::int64_t modificationTime = 0; // seconds since the epoch, whole seconds
    std::int64_t size = 0;             // bytes
    // Within the second, so that a file rewritten within one second tells its writes apart.
    std::int64_t modificationNanoseconds = 0;

    bool operator==(const FileStatus&) const = default;
};

// How the export routine watches and opens the capture file, and finds and makes the folders
// of the files it writes.
class FileAccess {
public:
    virtual ~FileAccess() = default;

    // False when the file cannot be found; `status` is then left as it was.
    virtual bool GetFileStatus(const std::string& path, FileStatus& status) = 0;
    // Opens a file for reading while denying writers; null while that cannot be had (the
    // file is missing or a writer holds it). The caller closes it with std::fclose.
    virtual std::FILE* OpenDenyingWriters(const std::string& path) = 0;
    // The status of an open file.
    virtual bool GetFileStatus(std::FILE* file, FileStatus& status) = 0;

    // The user's home folder, absolute; empty when there is none.
    virtual std::string HomeFolder() = 0;
    // Whether `path` is a folder, or a link to one.
    virtual bool FolderExists(const std::string& path) = 0;
    // Makes the folder `path` with every missing parent, each with mode 0755 under the umask.
    // False when it cannot, with the system's reason in `reason`.
    virtual bool CreateFolders(const std::string& path, std::string& reason) = 0;
};
