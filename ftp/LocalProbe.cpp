#include "LocalProbe.h"

#include <fstream>
#include <mutex>
#include <set>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The folders of the probes that exist now. Never destroyed, so that a test's thread still
// running at the program's end finds it intact.
struct Probes {
    std::mutex lock;
    std::set<fs::path> folders;
    bool closed = false;
};

Probes& AllProbes() {
    static Probes* const probes = new Probes;
    return *probes;
}

void RemoveFolder(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace

LocalProbe::LocalProbe(const std::string& id, const std::string& bytes)
    : folder(Parent() / ("vellicor-probe-" + id)) {
    Probes& probes = AllProbes();
    const std::lock_guard hold(probes.lock);
    if (probes.closed) {
        return;
    }
    written = Make(bytes);
    if (!written && probes.folders.erase(folder) > 0) {
        RemoveFolder(folder);
    }
}

LocalProbe::~LocalProbe() {
    Probes& probes = AllProbes();
    const std::lock_guard hold(probes.lock);
    if (probes.folders.erase(folder) > 0) {
        RemoveFolder(folder);
    }
}

fs::path LocalProbe::Parent() {
    std::error_code error;
    fs::path parent = fs::temp_directory_path(error);
    return error ? fs::path("/tmp") : parent;
}

// A folder that exists already is someone else's: it is neither used nor removed. The folder
// is closed to others before anything goes into it, and must then still be empty, so that
// nothing another user put in while it was open is written through.
bool LocalProbe::Make(const std::string& bytes) {
    std::error_code error;
    if (!fs::create_directory(folder, error) || error) {
        return false;
    }
    AllProbes().folders.insert(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error || !fs::is_empty(folder, error) || error) {
        return false;
    }
    path = folder / "probe";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

void LocalProbe::RemoveAll() {
    Probes& probes = AllProbes();
    const std::lock_guard hold(probes.lock);
    for (const fs::path& folder : probes.folders) {
        RemoveFolder(folder);
    }
    probes.folders.clear();
    probes.closed = true;
}
