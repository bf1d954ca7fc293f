#include "StatusLogFile.h"

#include <cstdlib>
#include <filesystem>

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

std::string StatusLogFile::DefaultPath() {
    namespace fs = std::filesystem;
    fs::path state = Variable("XDG_STATE_HOME");
    if (state.empty()) {
        const std::string home = Variable("HOME");
        if (home.empty()) {
            return {};
        }
        state = fs::path(home) / ".local" / "state";
    }
    return (state / "Vellicor" / "status.log").string();
}

StatusLogFile::StatusLogFile(std::string path, std::function<std::tm()> localTime)
    : path(std::move(path)), localTime(std::move(localTime)) {}

void StatusLogFile::Write(const std::string& text) {
    if (text.empty() || path.empty() || failed) {
        return;
    }
    std::FILE* file = Open();
    if (!file) {
        return;
    }
    const std::tm now = localTime();
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &now);
    for (std::size_t begin = 0; begin < text.size() && file;) {
        auto end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(begin, end - begin);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        WriteLine(file, stamp, line);
        begin = end;
    }
    if (file) {
        std::fclose(file);
    }
}

std::FILE* StatusLogFile::Open() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::path folder = fs::path(path).parent_path();
    // The log tells the user's server, login and files: a folder the log makes is the user's
    // alone, and so is the file.
    if (!folder.empty() && fs::create_directories(folder, ignored)) {
        fs::permissions(folder, fs::perms::owner_all, ignored);
    }
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) {
        failed = true;
        return nullptr;
    }
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, ignored);
    std::fseek(file, 0, SEEK_END);
    size = std::ftell(file);
    return file;
}

void StatusLogFile::WriteLine(std::FILE*& file, const std::string& stamp, const std::string& line) {
    const auto length = static_cast<std::int64_t>(stamp.size() + line.size() + 1);
    if (size > 0 && size + length > RotationSize) {
        file = Rotate(file);
        if (!file) {
            return;
        }
    }
    std::fputs(stamp.c_str(), file);
    std::fputs(line.c_str(), file);
    std::fputc('\n', file);
    std::fflush(file);
    size += length;
}

std::FILE* StatusLogFile::Rotate(std::FILE* file) {
    std::fclose(file);
    std::error_code ignored;
    for (int kept = KeptFiles; kept > 1; --kept) {
        std::filesystem::rename(path + "." + std::to_string(kept - 1),
                                path + "." + std::to_string(kept), ignored);
    }
    std::filesystem::rename(path, path + ".1", ignored);
    return Open();
}
