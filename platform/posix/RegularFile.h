#pragma once

#include <cstdio>
#include <string>

// Opens `path` for reading in binary mode, unbuffered (the readers read in large blocks of
// their own), without blocking: a named pipe or a device put in place of a file cannot hold
// the caller, and only a regular file is opened. Null otherwise, with errno set: ENOENT for a
// missing file, EINVAL for one that is not regular.
std::FILE* OpenRegularFile(const std::string& path);
