#include "RegularFile.h"

#include "OwnLinks.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file at `path`, or where the user's own links at it lead, opened without following a
// link; a foreign link fails with ELOOP.
int OpenFollowingOwnLinks(std::string path) {
    for (int link = 0; link <= MaxLinksFollowed; ++link) {
        const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        if (descriptor >= 0 || errno != ELOOP) {
            return descriptor;
        }
        if (FollowOwnLink(path) != LinkStep::Followed) {
            break;
        }
    }
    errno = ELOOP;
    return -1;
}

} // namespace

std::FILE* OpenRegularFile(const std::string& path) {
    const int descriptor = OpenFollowingOwnLinks(path);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat info {};
    const bool regular = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    if (!regular || fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(descriptor);
        errno = regular ? errno : EINVAL;
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "rb");
    if (!file) {
        close(descriptor);
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}
