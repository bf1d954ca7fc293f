#include "ReplacementFile.h"

#include "OwnLinks.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int CreateAttempts = 16;
constexpr std::size_t CopyBlockSize = std::size_t{1} << 18;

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
    for (int i = 0; i < 8; ++i) {
        suffix += Digits[generator() % 16];
    }
    return suffix + ".tmp";
}

std::string FolderOf(const std::string& file) {
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    return folder.empty() ? "." : folder.string();
}

// A file without a name in the folder of `target`, so that a process killed while writing
// leaves nothing behind; null where the file system cannot make one. It is named only when
// complete, through its /proc entry.
std::FILE* CreateUnnamedFile(const std::string& target) {
    if (access("/proc/self/fd", X_OK) != 0) {
        return nullptr;
    }
    const int descriptor = open(FolderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "wb+");
    if (!file) {
        close(descriptor);
    }
    return file;
}

bool LinkUnnamedFile(std::FILE* file, const std::string& name) {
    const std::string entry = "/proc/self/fd/" + std::to_string(fileno(file));
    return linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The file that a write of `path` replaces: where the symbolic links at `path` lead, the last
// one possibly to nothing yet; `path` itself when it is no link, or a link in a loop. Empty
// when one of the links is foreign: `foreignLink` then names it.
std::string FollowLinks(const std::string& path, std::string* foreignLink = nullptr) {
    std::string followed = path;
    for (int link = 0; link < MaxLinksFollowed; ++link) {
        const std::string at = followed;
        switch (FollowOwnLink(followed)) {
        case LinkStep::NotALink:
            return followed;
        case LinkStep::Foreign:
            if (foreignLink) {
                *foreignLink = at;
            }
            return {};
        case LinkStep::Followed:
            break;
        }
    }
    return path;
}

// The permissions of the file that `target` replaces, if any, less the set-user-id,
// set-group-id and sticky bits, which a new file of this program's must not gain.
std::optional<std::filesystem::perms> PermissionsToKeep(const std::string& target) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Not through a link: one put there since the target was found must lend it nothing.
    const fs::file_status previous = fs::symlink_status(target, error);
    if (error || !fs::is_regular_file(previous)) {
        return std::nullopt;
    }
    return previous.permissions() & fs::perms::all;
}

bool KeepPermissions(const std::string& target, int descriptor) {
    const auto permissions = PermissionsToKeep(target);
    return !permissions || fchmod(descriptor, static_cast<mode_t>(*permissions)) == 0;
}

// `<target name>.` + eight hexadecimal digits + `.tmp`, as RandomSuffix makes them.
bool IsTemporaryName(const std::string& name, const std::string& targetName) {
    const std::size_t digits = targetName.size() + 1;
    if (name.size() != digits + 12 || name.compare(0, digits, targetName + ".") != 0 ||
        name.compare(digits + 8, 4, ".tmp") != 0) {
        return false;
    }
    return name.find_first_not_of("0123456789abcdef", digits) == digits + 8;
}

// The temporary files of `target` that a process killed in the instant between naming one
// and renaming it left behind.
void RemoveLeftovers(const std::string& target) {
    namespace fs = std::filesystem;
    const fs::path path(target);
    const std::string targetName = path.filename().string();
    std::error_code error;
    std::error_code ignored;
    for (fs::directory_iterator entry(FolderOf(target), error);
         !error && entry != fs::directory_iterator(); entry.increment(error)) {
        if (IsTemporaryName(entry->path().filename().string(), targetName) &&
            entry->is_regular_file(ignored)) {
            fs::remove(entry->path(), ignored);
        }
    }
}

} // namespace

ReplacementFile::ReplacementFile(const std::string& target) : target(FollowLinks(target)) {}

std::string ReplacementFile::UnwritableFolder(const std::string& target) {
    const std::string followed = FollowLinks(target);
    if (followed.empty()) {
        return {};
    }
    const std::string folder = FolderOf(followed);
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) {
        return {};
    }
    return errno == EACCES || errno == EROFS || errno == EPERM ? folder : std::string();
}

std::string ReplacementFile::ForeignLink(const std::string& target) {
    std::string foreignLink;
    FollowLinks(target, &foreignLink);
    return foreignLink;
}

ReplacementFile::~ReplacementFile() {
    Discard();
}

bool ReplacementFile::Create() {
    if (target.empty()) { // a foreign link
        errno = ELOOP;
        return false;
    }
    file = CreateUnnamedFile(target);
    unnamed = file != nullptr;
    if (unnamed) {
        RemoveLeftovers(target);
    }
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
    if (!file) {
        return false;
    }
    if (unnamed) {
        return CommitUnnamed();
    }
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    if (!closed) {
        return false;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    if (const auto permissions = PermissionsToKeep(target)) {
        fs::permissions(temporaryName, *permissions, error);
        if (error) {
            return false;
        }
    }
    fs::rename(temporaryName, target, error);
    if (error) {
        return false;
    }
    temporaryName.clear();
    return true;
}

bool ReplacementFile::CommitUnnamed() {
    // Named only for the instant between the link and the rename.
    if (std::fflush(file) != 0 || !KeepPermissions(target, fileno(file)) || !NameUnnamedFile()) {
        return false;
    }
    std::error_code error;
    std::filesystem::rename(temporaryName, target, error);
    if (error) {
        return false;
    }
    temporaryName.clear();
    // Every write has succeeded by now; the close only lets go of the descriptor.
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    return closed;
}

bool ReplacementFile::NameUnnamedFile() {
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        temporaryName = target + RandomSuffix();
        if (LinkUnnamedFile(file, temporaryName)) {
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    temporaryName.clear();
    return false;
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

bool ReplacementFile::CopyFrom(std::FILE* source, std::int64_t size) {
    // In the kernel where the file systems allow it, block by block for whatever it did not
    // copy.
    off_t in = 0;
    off_t out = 0;
    while (out < size && copy_file_range(fileno(source), &in, fileno(file), &out,
                                         static_cast<std::size_t>(size - out), 0) > 0) {
    }
    bool copied = std::fseek(source, static_cast<long>(in), SEEK_SET) == 0 &&
                  std::fseek(file, static_cast<long>(out), SEEK_SET) == 0;
    const auto block = std::make_unique<std::uint8_t[]>(CopyBlockSize);
    for (std::int64_t left = size - out; copied && left > 0;) {
        const std::size_t bytes = static_cast<std::size_t>(
            std::min<std::int64_t>(left, static_cast<std::int64_t>(CopyBlockSize)));
        copied = std::fread(block.get(), 1, bytes, source) == bytes &&
                 std::fwrite(block.get(), 1, bytes, file) == bytes;
        left -= static_cast<std::int64_t>(bytes);
    }
    return copied;
}
