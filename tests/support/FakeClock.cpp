#include "FakeClock.h"

#include "PosixFileAccess.h"

bool FakeClock::GetFileStatus(const std::string& path, FileStatus& status) {
    return PosixFileAccess().GetFileStatus(path, status);
}

std::FILE* FakeClock::OpenDenyingWriters(const std::string& path) {
    if (failingOpens != 0) {
        if (failingOpens > 0) {
            --failingOpens;
        }
        return nullptr;
    }
    return PosixFileAccess().OpenDenyingWriters(path);
}

bool FakeClock::GetFileStatus(std::FILE* file, FileStatus& status) {
    return PosixFileAccess().GetFileStatus(file, status);
}

std::FILE* FakeClock::OpenRegularFile(const std::string& path) {
    return PosixFileAccess().OpenRegularFile(path);
}

std::unique_ptr<FileReplacement> FakeClock::ReplaceFile(const std::string& target) {
    return PosixFileAccess().ReplaceFile(target);
}

std::string FakeClock::UnwritableFolder(const std::string& target) {
    return PosixFileAccess().UnwritableFolder(target);
}

std::string FakeClock::ForeignLink(const std::string& path) {
    return PosixFileAccess().ForeignLink(path);
}

std::string FakeClock::HomeFolder() {
    return PosixFileAccess().HomeFolder();
}

bool FakeClock::FolderExists(const std::string& path) {
    return PosixFileAccess().FolderExists(path);
}

bool FakeClock::CreateFolders(const std::string& path, std::string& reason) {
    return PosixFileAccess().CreateFolders(path, reason);
}
