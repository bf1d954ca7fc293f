#pragma once

#include <cstdio>
#include <string>

// Opens `path` for reading in binary mode, unbuffered (the readers read in large blocks of
// their own), without blocking: a named pipe or a device put in place of a file cannot hold
// the caller, and only a regular file is opened. Symbolic links are followed as
// ReplacementFile follows them. Null otherwise, with errno set: ENOENT for a missing file,
// EINVAL for one that is not regular, ELOOP for a foreign link.
std::FILE* OpenRegularFile(const std::string& path);
