#include "PosixFileAccess.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileStatus StatusOf(const struct stat& info) {
    return {static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

} // namespace

bool PosixFileAccess::GetFileStatus(const std::string& path, FileStatus& status) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    status = StatusOf(info);
    return true;
}

std::FILE* PosixFileAccess::OpenDenyingWriters(const std::string& path) {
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

bool PosixFileAccess::GetFileStatus(std::FILE* file, FileStatus& status) {
    struct stat info {};
    if (fstat(fileno(file), &info) != 0) {
        return false;
    }
    status = StatusOf(info);
    return true;
}
