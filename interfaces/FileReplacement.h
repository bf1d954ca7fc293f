#pragma once

#include <cstdint>
#include <cstdio>

// A new file written beside its target and put in place of it only when complete, so that
// readers (a web server, the uploader) see the old file or the new one, never half of either.
// The new file takes the permissions of the one it replaces, without its set-user-id,
// set-group-id and sticky bits. A symbolic link at the target is followed: the file it leads
// to is replaced, and a link that leads nowhere makes that file. Unless committed, the new
// file is removed.
class FileReplacement {
public:
    virtual ~FileReplacement() = default;

    // Creates the empty new file, open for writing and reading; false when it cannot.
    virtual bool Create() = 0;
    // The new file once created; null before.
    virtual std::FILE* File() const = 0;
    // Copies the first `size` bytes of `source` into the new file, which is left positioned
    // after them; false when the source is shorter or a write fails.
    virtual bool CopyFrom(std::FILE* source, std::int64_t size) = 0;
    // Closes the new file and puts it in place of the target; false when either fails.
    virtual bool Commit() = 0;
};
