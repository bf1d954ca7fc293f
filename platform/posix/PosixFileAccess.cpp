#include "PosixFileAccess.h"

#include "RegularFile.h"
#include "ReplacementFile.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

FileStatus StatusOf(const struct stat& info) {
    return {static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

// The replacement handed out as the interface's.
class PosixReplacement final : public FileReplacement {
public:
    explicit PosixReplacement(const std::string& target) : file(target) {}

    bool Create() override { return file.Create(); }
    std::FILE* File() const override { return file.File(); }
    bool CopyFrom(std::FILE* source, std::int64_t size) override {
        return file.CopyFrom(source, size);
    }
    bool Commit() override { return file.Commit(); }

private:
    ReplacementFile file;
};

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
    // The one open of a regular file, so that a named pipe or a device in place of the capture
    // cannot hold the worker.
    std::FILE* file = OpenRegularFile(path);
    if (!file) {
        return nullptr;
    }
    // The lock goes with the descriptor: std::fclose releases it.
    if (flock(fileno(file), LOCK_SH | LOCK_NB) != 0) {
        std::fclose(file);
        return nullptr;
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

std::FILE* PosixFileAccess::OpenRegularFile(const std::string& path) {
    return ::OpenRegularFile(path);
}

std::unique_ptr<FileReplacement> PosixFileAccess::ReplaceFile(const std::string& target) {
    return std::make_unique<PosixReplacement>(target);
}

std::string PosixFileAccess::UnwritableFolder(const std::string& target) {
    return ReplacementFile::UnwritableFolder(target);
}

std::string PosixFileAccess::ForeignLink(const std::string& path) {
    return ReplacementFile::ForeignLink(path);
}

std::string PosixFileAccess::HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

bool PosixFileAccess::FolderExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PosixFileAccess::CreateFolders(const std::string& path, std::string& reason) {
    // Each parent in turn, from the top, so that every folder made gets the same mode.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string folder = path.substr(0, end);
        if (!folder.empty() && folder.back() != '/' && mkdir(folder.c_str(), 0755) != 0) {
            const int error = errno;
            if (error != EEXIST || !FolderExists(folder)) {
                // A file in the way says "File exists" of itself, which misleads.
                reason = folder + ": " +
                         std::generic_category().message(error == EEXIST ? ENOTDIR : error);
                return false;
            }
        }
        if (end == std::string::npos) {
            return true;
        }
    }
}
