#include "TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <random>

TempFolder::TempFolder(const std::string& prefix) {
    // A plain mkdir, which fails where the name is taken, so that two tests never share a
    // folder; unlike mkdtemp it leaves the folder open to other users as the umask allows, as
    // tests that run a step as another user need.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = std::filesystem::temp_directory_path() /
               (prefix + std::to_string(random()) + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(path, error)) {
            return;
        }
    }
    // Nothing of the test can work without its folder: say so and end at once.
    std::fprintf(stderr, "no temporary folder could be made for %s\n", prefix.c_str());
    std::abort();
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> TempFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}
