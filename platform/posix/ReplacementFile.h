#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// A new file written beside `target` and renamed over it only when complete, so that readers
// (a web server, the uploader) see the old file or the new one, never half of either. The
// new file takes the permissions of the one it replaces, without its set-user-id, set-group-id
// and sticky bits. A symbolic link at `target` is followed: the file it leads to is replaced,
// in that file's folder, and a link that leads nowhere makes that file. Unless committed, the
// new file is removed. The posix file access hands it out as a FileReplacement.
class ReplacementFile {
public:
    explicit ReplacementFile(const std::string& target);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the empty temporary file, open for writing and reading; false when it cannot.
    bool Create();
    std::FILE* File() const { return file; }
    // Copies the first `size` bytes of `source` into the new file, which is left positioned
    // after them; false when the source is shorter or a write fails.
    bool CopyFrom(std::FILE* source, std::int64_t size);
    // Closes the temporary file and renames it over the target; false when either fails.
    bool Commit();

    // The folder a replacement of `target` is made in, when this process may not create files
    // there; empty when it may, or when that cannot be told (the folder is missing).
    static std::string UnwritableFolder(const std::string& target);
    // The symbolic link at `target`, or further along its links, that is not followed because
    // it belongs to another user than this one and root or lies in a folder that others can
    // write; empty when there is none. Reading a file goes by the same rule.
    static std::string ForeignLink(const std::string& target);

private:
    bool CommitUnnamed();
    // Gives the unnamed file its temporary name, just before the rename.
    bool NameUnnamedFile();
    void Discard();

    std::string target;
    std::string temporaryName;
    std::FILE* file = nullptr;
    bool unnamed = false; // the file has no name until Commit
};
