#pragma once

#include <cstdio>
#include <string>

// The SHA-256 and MD5 of the first `size` bytes of an open file, in lower-case hex, read in
// one pass; the file is then back at its start.
struct FileDigests {
    std::string sha256;
    std::string md5;

    // False when the file could not be read that far.
    static bool Of(std::FILE* file, long long size, FileDigests& digests);
    // Of the bytes of `text`.
    static std::string Sha256(const std::string& text);
};
