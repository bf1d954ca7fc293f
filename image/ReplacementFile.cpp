#include "ReplacementFile.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <random>
#include <system_error>

namespace {

constexpr int CreateAttempts = 16;

std::uint32_t Seed() {
    // The clock serves where the system offers no random device; names are created
    // exclusively anyway, so a guessable one costs a retry, never a file.
    try {
        return std::random_device{}();
    } catch (const std::exception&) {
        return static_cast<std::uint32_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
    }
}

std::string RandomSuffix() {
    static std::mt19937 generator{Seed()};
    static constexpr char Digits[] = "0123456789abcdef";
    std::string suffix(".");
    for (int i = 0; i < 8; ++i)
        suffix += Digits[generator() % 16];
    return suffix + ".tmp";
}

} // namespace

ReplacementFile::~ReplacementFile() {
    Discard();
}

bool ReplacementFile::Create() {
    for (int attempt = 0; attempt < CreateAttempts && !file; ++attempt) {
        temporaryName = target + RandomSuffix();
        // "x": never take over a file that happens to have the name.
        file = std::fopen(temporaryName.c_str(), "wb+x");
    }
    if (!file) {
        temporaryName.clear();
        return false;
    }
    // Output is buffered by the writers themselves, in large blocks.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return true;
}

bool ReplacementFile::Commit() {
    if (!file)
        return false;
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    if (!closed)
        return false;
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status previous = fs::status(target, error);
    if (!error && fs::exists(previous)) {
        fs::permissions(temporaryName, previous.permissions(), error);
        if (error)
            return false;
    }
    fs::rename(temporaryName, target, error);
    if (error)
        return false;
    temporaryName.clear();
    return true;
}

void ReplacementFile::Discard() {
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    if (!temporaryName.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporaryName, ignored);
        temporaryName.clear();
    }
}
