#include "RuntimeFolder.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A folder, no link, of this user's, that nobody else may enter.
bool PrivateFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && path.front() == '/' && lstat(path.c_str(), &info) == 0 &&
           S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

std::string StateFolder() {
    const std::string state = Variable("XDG_STATE_HOME");
    if (!state.empty() && state.front() == '/') {
        return state;
    }
    const std::string home = Variable("HOME");
    return home.empty() || home.front() != '/' ? std::string() : home + "/.local/state";
}

} // namespace

std::string UserRuntimeFolder() {
    const std::string runtime = Variable("XDG_RUNTIME_DIR");
    if (PrivateFolder(runtime)) {
        return runtime;
    }
    const std::string state = StateFolder();
    if (state.empty()) {
        return {};
    }
    const std::string folder = state + "/Vellicor/runtime";
    std::error_code ignored;
    std::filesystem::create_directories(state + "/Vellicor", ignored);
    mkdir(folder.c_str(), 0700);
    struct stat info {};
    // A folder of this user's own that was made open to others is closed again; one of
    // another user's is never used.
    if (lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
        (info.st_mode & 077) != 0) {
        chmod(folder.c_str(), 0700);
    }
    return PrivateFolder(folder) ? folder : std::string();
}
