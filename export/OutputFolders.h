#pragma once

#include <string>
#include <vector>

class FileAccess;
class StatusLog;

// A folder that a run writes a file in, with what that file is to the user.
struct OutputFolder {
    std::string folder;
    const char* of; // "screen capture file", "image", "animation"
};

// The folders of a run's capture file, image and animation (the latter two when named), each
// once, in that order. A folder is named as its file's path names it, normalised; a file
// without a folder (in the current one) has none.
std::vector<OutputFolder> OutputFoldersOf(const std::string& captureFile,
                                          const std::string& imageFile,
                                          const std::string& animationFile);

// The folder of `path`, normalised and without a trailing separator; empty for a bare name.
std::string FolderOf(const std::string& path);

// Whether the absolute `folder` is `home` or lies inside it, by their names.
bool InsideHome(const std::string& folder, const std::string& home);

// The folders of `folders` that are missing and lie inside the user's home are made, with
// their parents, each narrated in `statusLog`; missing ones elsewhere are left to fail where
// their files are written (Start refuses to run with them).
void CreateMissingFolders(const std::vector<OutputFolder>& folders, FileAccess& files,
                          StatusLog& statusLog);
