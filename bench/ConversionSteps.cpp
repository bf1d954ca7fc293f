/*
 * Gathers from a capture file what an export needs: its colour census, its modification time and
 * size, a frame stamp and a colour depth. Failures come back as values, -1 or an empty optional,
 * and nothing is printed here, so that each caller picks its own message and exit code.
 */
#include "ConversionSteps.h"

#include "ExportJob.h"
#include "FrameId.h"
#include "PosixFileAccess.h"
#include "StatusLog.h"
#include "StringTextControl.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

int TakeCensus(const std::string& path, ColorCensus& census, std::string& rejection) {
    std::FILE* capture = PosixFileAccess().OpenRegularFile(path);
    if (!capture) {
        rejection.clear();
        return -1;
    }
    // CountColors reports through a log, so it gets one over a control in memory, whose text is
    // read back when the count is negative.
    StringTextControl control;
    control.SetText("Detecting number of colours used in the screen capture file...\r\n");
    StatusLog log(control);
    const int count = CountColors(capture, census.counts, census.colors, log);
    std::fclose(capture);
    if (count < 0) {
        rejection = control.GetText();
        // Only line ends at the very end go: "a\r\nb\r\n" becomes "a\r\nb".
        while (!rejection.empty() && (rejection.back() == '\n' || rejection.back() == '\r')) {
            rejection.pop_back();
        }
    }
    return count;
}

std::optional<FileState> ReadFileState(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileState{static_cast<std::int64_t>(status.st_mtime),
                     static_cast<std::int64_t>(status.st_size)};
}

std::string FrameIdOf(std::int64_t modified) {
    const auto time = static_cast<std::time_t>(modified);
    std::tm local{};
    localtime_r(&time, &local);
    return BuildFrameId(local);
}

std::optional<int> DepthFromText(const std::string& text, std::size_t colorCount) {
    if (text == "auto") {
        return DepthForColorCount(colorCount);
    }
    int bits = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, bits);
    // The stop check refuses trailing text: "8x" parses as 8 but stops before the x. An empty text
    // fails through the error code.
    if (error != std::errc() || stop != end || bits < 2 || bits > 8) {
        return std::nullopt;
    }
    return bits;
}
