#include "OutputFolders.h"

#include "FileAccess.h"
#include "StatusLog.h"

#include <algorithm>
#include <filesystem>

namespace {

void AddFolder(std::vector<OutputFolder>& folders, const std::string& file, const char* of) {
    if (file.empty()) {
        return;
    }
    std::string folder = FolderOf(file);
    const bool known = std::any_of(folders.begin(), folders.end(),
                                   [&folder](const OutputFolder& f) { return f.folder == folder; });
    if (!folder.empty() && !known) {
        folders.push_back({std::move(folder), of});
    }
}

std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

std::vector<OutputFolder> OutputFoldersOf(const std::string& captureFile,
                                          const std::string& imageFile,
                                          const std::string& animationFile) {
    std::vector<OutputFolder> folders;
    AddFolder(folders, captureFile, "screen capture file");
    AddFolder(folders, imageFile, "image");
    AddFolder(folders, animationFile, "animation");
    return folders;
}

std::string FolderOf(const std::string& path) {
    return WithoutTrailingSeparator(
        std::filesystem::path(path).lexically_normal().parent_path().string());
}

bool InsideHome(const std::string& folder, const std::string& home) {
    if (home.empty() || !folder.starts_with('/')) {
        return false;
    }
    const std::string top =
        WithoutTrailingSeparator(std::filesystem::path(home).lexically_normal().string());
    return folder == top || top == "/" || folder.starts_with(top + "/");
}

void CreateMissingFolders(const std::vector<OutputFolder>& folders, FileAccess& files,
                          StatusLog& statusLog) {
    const std::string home = files.HomeFolder();
    for (const OutputFolder& output : folders) {
        if (!InsideHome(output.folder, home) || files.FolderExists(output.folder)) {
            continue;
        }
        std::string reason;
        if (files.CreateFolders(output.folder, reason)) {
            statusLog.Append("Created folder " + output.folder + ".\r\n");
        } else {
            statusLog.Append("Creating folder " + output.folder + " failed: " + reason + ".\r\n");
        }
    }
}
