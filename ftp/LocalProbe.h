#pragma once

#include <filesystem>
#include <string>

// The local file a connection test stores: a few fixed bytes in a folder of its own under the
// temporary folder, which only the user can enter. The folder is removed with the probe, and
// by RemoveAll where the program ends without unwinding the test's thread.
class LocalProbe {
public:
    // Makes the folder and writes `bytes` into it; `Written` tells whether that worked.
    LocalProbe(const std::string& id, const std::string& bytes);
    ~LocalProbe();
    LocalProbe(const LocalProbe&) = delete;
    LocalProbe& operator=(const LocalProbe&) = delete;

    bool Written() const { return written; }
    // The probe's path, once written.
    const std::filesystem::path& Path() const { return path; }
    // Where the folder is made.
    static std::filesystem::path Parent();

    // Removes every probe's folder that still exists, for a program that ends at once; no
    // probe is made after it.
    static void RemoveAll();

private:
    bool Make(const std::string& bytes);

    std::filesystem::path folder;
    std::filesystem::path path;
    bool written = false;
};
