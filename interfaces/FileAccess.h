#pragma once

#include "FileReplacement.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// A file's status as the export routine compares it.
struct FileStatus {
    std::int64_t modificationTime = 0; // seconds since the epoch, whole seconds
    std::int64_t size = 0;             // bytes
    // Within the second, so that a file rewritten within one second tells its writes apart.
    std::int64_t modificationNanoseconds = 0;

    bool operator==(const FileStatus&) const = default;
};

// The file system as the export routine and the image writers reach it: the capture file
// watched and opened, files read, and files replaced whole.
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

    // Opens `path` for reading in binary mode, unbuffered (the readers read in large blocks of
    // their own), without blocking: a named pipe or a device put in place of a file cannot
    // hold the caller, and only a regular file is opened. Null otherwise, with errno set:
    // ENOENT for a missing file, EINVAL for one that is not regular. The caller closes it with
    // std::fclose.
    virtual std::FILE* OpenRegularFile(const std::string& path) = 0;
    // The replacement of `target`, its new file not yet created.
    virtual std::unique_ptr<FileReplacement> ReplaceFile(const std::string& target) = 0;
    // The folder a replacement of `target` is made in, when this process may not create files
    // there; empty when it may, or when that cannot be told (the folder is missing).
    virtual std::string UnwritableFolder(const std::string& target) = 0;
};
