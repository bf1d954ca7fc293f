/*
 * Splits a fuzz input into export settings and a capture, and gives the export targets a census of
 * a file and one shared folder to work in.
 */
#include "ExportInput.h"

#include "CaptureModel.h"
#include "ColorCensus.h"
#include "MemoryTextControl.h"
#include "StatusLog.h"

#include <algorithm>
#include <cstdio>

ExportInput ExportInput::Take(const std::uint8_t* data, std::size_t size) {
    ExportInput input;
    const std::uint8_t settings = size > 0 ? data[0] : 0;
    const std::uint8_t files = size > 1 ? data[1] : 0;
    input.depth = (settings & 7) + 1;
    if (settings & 8) {
        input.comment = "Comment of the fuzzed capture";
    }
    input.previous = files & 3;
    input.emptyCensus = (files & 4) != 0;
    // Ranges from -8 to 7: a byte of 0x80 gives 0, while an input shorter than two bytes gives -8.
    input.sizeError = (files >> 4) - 8;
    if (size > 2) {
        input.capture.assign(data + 2, data + size);
    }
    return input;
}

Census CountFile(const std::string& path) {
    Census census;
    std::FILE* capture = std::fopen(path.c_str(), "rb");
    Check(capture != nullptr, "the capture opens");
    MemoryTextControl control;
    StatusLog log(control);
    log.Append("Detecting number of colours used in the screen capture file...\r\n");
    CountColors(capture, census.counts, census.colors, log);
    std::fclose(capture);
    return census;
}

TempFolder& Folder() {
    // Built on the first call and kept for the whole process, so one input's files are still there
    // for the next unless a target replaces them.
    static TempFolder folder;
    return folder;
}

std::vector<std::string> SortedEntries() {
    std::vector<std::string> names = Folder().Names();
    std::sort(names.begin(), names.end());
    return names;
}
