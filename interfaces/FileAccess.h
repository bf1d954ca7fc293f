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
// watched and opened, files read, files replaced whole, and the folders of the files it
// writes found and made.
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
    // Opens `path` for reading in binary mode, unbuffered (the readers read in large blocks of
    // their own), without blocking: a named pipe or a device put in place of a file cannot
    // hold the caller, and only a regular file is opened; links are followed as a replacement
    // follows them (see ForeignLink). Null otherwise, with errno set: ENOENT for a missing
    // file, EINVAL for one that is not regular, ELOOP for a foreign link. The caller closes it
    // with std::fclose.
    virtual std::FILE* OpenRegularFile(const std::string& path) = 0;
    // The replacement of `target`, its new file not yet created.
    virtual std::unique_ptr<FileReplacement> ReplaceFile(const std::string& target) = 0;
    // The folder a replacement of `target` is made in, when this process may not create files
    // there; empty when it may, or when that cannot be told (the folder is missing).
    virtual std::string UnwritableFolder(const std::string& target) = 0;
    // The symbolic link at `path`, or further along its links, that neither a replacement nor
    // a read follows because another user may have put it there (it belongs to another user
    // than this one and root, or lies in a folder that others can write); empty when there is
    // none.
    virtual std::string ForeignLink(const std::string& path) = 0;

    // What a failure line says after the foreign link's path.
    static constexpr const char* ForeignLinkEnd = " is a link that belongs to another user.\r\n";
};
