#include "OwnLinks.h"

#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool TrustedOwner(uid_t owner) {
    return owner == geteuid() || owner == 0;
}

// A folder in which nobody but this user and root can replace an entry.
bool ProtectedFolder(const std::string& folder) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !TrustedOwner(info.st_uid)) {
        return false;
    }
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0;
}

std::string FolderOf(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

} // namespace

LinkStep FollowOwnLink(std::string& path) {
    const int link = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0) {
        return LinkStep::NotALink;
    }
    struct stat info {};
    if (fstat(link, &info) != 0 || !S_ISLNK(info.st_mode)) {
        close(link);
        return LinkStep::NotALink;
    }
    if (!TrustedOwner(info.st_uid) || !ProtectedFolder(FolderOf(path))) {
        close(link);
        return LinkStep::Foreign;
    }
    char target[PATH_MAX];
    const ssize_t length = readlinkat(link, "", target, sizeof target);
    close(link);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) {
        return LinkStep::NotALink;
    }
    const std::filesystem::path next(std::string(target, static_cast<std::size_t>(length)));
    path = next.is_absolute() ? next.string()
                              : (std::filesystem::path(path).parent_path() / next).string();
    return LinkStep::Followed;
}
