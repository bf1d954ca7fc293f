#pragma once

#include "ColorCensus.h"

#include <cstdint>
#include <optional>
#include <string>

// The steps of one update that several subcommands share, done as the export routine does
// them.

// The census of the capture at `path`; the count, or -1 with the reader's message in
// `rejection`, or -1 with an empty message when the file cannot be opened.
int TakeCensus(const std::string& path, ColorCensus& census, std::string& rejection);

// The modification time (seconds since the epoch) and size of a file, read after the census.
struct FileState {
    std::int64_t modified = 0;
    std::int64_t size = 0;
};
std::optional<FileState> ReadFileState(const std::string& path);

// The frame stamp of a modification time, in local time.
std::string FrameIdOf(std::int64_t modified);

// "--depth BITS|auto": 2 to 8 bits, or the auto-detect rule for `colorCount`; nothing when
// the text is neither.
std::optional<int> DepthFromText(const std::string& text, std::size_t colorCount);
