#include "PosixRoutineLock.h"

#include "RuntimeFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* LockName = "/vellicor-routine.lock";
// A holder that lets go between the failed take and the question who holds it: taken again.
constexpr int Attempts = 5;

flock WholeFile(short type) {
    flock range{};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    return range;
}

} // namespace

PosixRoutineLock::PosixRoutineLock(std::string folder) {
    if (folder.empty()) {
        folder = UserRuntimeFolder();
    }
    if (!folder.empty()) {
        path = folder + LockName;
    }
}

PosixRoutineLock::~PosixRoutineLock() {
    if (descriptor >= 0) {
        close(descriptor);
    }
}

bool PosixRoutineLock::Acquire(std::int64_t& holder) {
    const std::lock_guard<std::mutex> guard(mutex);
    if (descriptor >= 0) {
        ++holds;
        return true;
    }
    if (path.empty()) {
        return true;
    }
    descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return true;
    }
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        flock take = WholeFile(F_WRLCK);
        if (fcntl(descriptor, F_SETLK, &take) == 0) {
            holds = 1;
            return true;
        }
        if (errno != EACCES && errno != EAGAIN) {
            break;
        }
        flock held = WholeFile(F_WRLCK);
        if (fcntl(descriptor, F_GETLK, &held) == 0 && held.l_type != F_UNLCK) {
            close(descriptor);
            descriptor = -1;
            holder = held.l_pid;
            return false;
        }
    }
    // A lock the file system does not offer keeps nobody from running.
    close(descriptor);
    descriptor = -1;
    return true;
}

void PosixRoutineLock::Release() {
    const std::lock_guard<std::mutex> guard(mutex);
    if (descriptor >= 0 && --holds == 0) {
        close(descriptor); // which ends the process's record lock
        descriptor = -1;
    }
}
