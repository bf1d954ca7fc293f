#pragma once

#include "ImageFixtures.h"

#include <cstdint>
#include <string>
#include <vector>

// One run of an export fuzz target: two bytes of settings, then the capture file's bytes.
//   byte 0: bits 0-2 the colour depth less 1 (so 1, which no writer accepts, comes up too);
//           bit 3 a comment
//   byte 1: bits 0-1 what the export file holds before (see `previous`); bit 2 the exports
//           get an empty census, as after a capture that changed since it was counted;
//           bits 4-7 the stated file size's error in bytes plus 8 (8: the true size)
struct ExportInput {
    static ExportInput Take(const std::uint8_t* data, std::size_t size);

    int depth = 2;
    std::string comment;
    int previous = 0;
    bool emptyCensus = false;
    std::int64_t sizeError = 0;
    Bytes capture;
};

// The census of a capture file as the export routine takes it; empty when it is rejected.
struct Census {
    std::vector<std::uint32_t> colors;
    std::vector<std::uint32_t> counts;
};
Census CountFile(const std::string& path);

// The folder of this fuzz process, removed when it ends.
TempFolder& Folder();

// The names in the folder, sorted.
std::vector<std::string> SortedEntries();
