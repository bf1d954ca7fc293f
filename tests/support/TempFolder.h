#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A fresh folder of its own under the system's temporary folder, removed with everything in
// it. Its name begins with `prefix`.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "vellicor-test-");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name) const { return (path / name).string(); }
    // The names of the entries in the folder, in no particular order.
    std::vector<std::string> Names() const;

    std::filesystem::path path;
};
