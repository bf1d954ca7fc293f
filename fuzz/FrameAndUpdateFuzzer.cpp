// The frame export and the animation update of one update written as one rewrite of the
// animation, on arbitrary animation bytes and arguments: the results, the animation and the
// folder afterwards are those of the frame export and the update one after the other. With
// frames that store only their changed part, the results and the folder are the same and the
// animation shows the same pictures.
//
// Input: as for fuzz_update_animation, bytes 0-3 the cutoff in seconds from 2026-01-01
// 00:00:00 UTC (signed, little-endian), byte 4 the rate (signed), bytes 5-6 the pause, bytes
// 7-8 the skip interval in minutes, then the animation file; the new frame is stamped byte 5
// minutes after the cutoff.
#include "CaptureModel.h"
#include "ExportInput.h"
#include "FrameId.h"
#include "GifExporter.h"
#include "PosixFileAccess.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

namespace {

constexpr std::int64_t BaseTime = 1767225600; // 2026-01-01 00:00:00 UTC
constexpr std::size_t ArgumentBytes = 9;

struct Outcome {
    CGifExporter::FrameAndUpdate result;
    bool exists = false;
    Bytes animation;
    std::vector<std::string> entries;
    std::optional<std::vector<std::vector<std::uint32_t>>> shown; // when giflib reads it
};

// The pictures giflib shows of the animation at `path`, for a screen of a size worth drawing.
std::optional<std::vector<std::vector<std::uint32_t>>> Shown(const std::string& path) {
    const DecodedGif gif = DecodeGif(path);
    if (!gif.ok || std::int64_t{gif.screenWidth} * gif.screenHeight > 1 << 20) {
        return std::nullopt;
    }
    return ShownPictures(gif);
}

Outcome Run(const std::string& folder, const Bytes* animation, const std::uint8_t* arguments,
            bool combined, bool changedOnly = false) {
    namespace fs = std::filesystem;
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string capture = folder + "/capture.bmp";
    const Bytes file =
        MakeBitmap({.width = 3, .height = 2, .bits = 24, .pixel = [](int x, int y) {
                        return static_cast<std::uint32_t>(0x204060 + x * 0x50 + y * 0x5000);
                    }});
    WriteFile(capture, file);
    const std::string path = folder + "/anim.gif";
    if (animation) {
        WriteFile(path, *animation);
    }
    std::int32_t offset = 0;
    std::memcpy(&offset, arguments, sizeof offset);
    const std::int64_t cutoff = BaseTime + offset;
    const std::int32_t rate = static_cast<std::int8_t>(arguments[4]);
    const auto pause = static_cast<std::uint16_t>(arguments[5] | arguments[6] << 8);
    const auto skip = static_cast<std::uint16_t>(arguments[7] | arguments[8] << 8);

    Census census = CountFile(capture);
    PosixFileAccess files;
    CGifExporter exporter(files);
    exporter.captureFile = capture;
    exporter.exportName = path;
    exporter.colorDepth = 3;
    exporter.comment = "The animation's comment";
    exporter.captureFileSize = static_cast<std::int64_t>(file.size());
    const auto time = static_cast<std::time_t>(cutoff + 60 * std::int64_t{arguments[5]});
    std::tm local{};
    localtime_r(&time, &local);
    exporter.frameId = BuildFrameId(local);
    exporter.changedOnly = changedOnly;
    Outcome outcome;
    if (combined) {
        outcome.result =
            exporter.AddFrameAndUpdate(census.colors, census.counts, cutoff, rate, pause, skip);
    } else {
        outcome.result.frameAdded = exporter.AddFrame(census.colors, census.counts);
        outcome.result.updated = exporter.UpdateAnimation(cutoff, rate, pause, skip);
    }
    outcome.exists = fs::exists(path);
    if (outcome.exists) {
        outcome.animation = ReadFile(path);
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        outcome.entries.push_back(entry.path().filename().string());
    }
    std::sort(outcome.entries.begin(), outcome.entries.end());
    if (changedOnly && outcome.exists) {
        outcome.shown = Shown(path);
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t arguments[ArgumentBytes] = {0, 0, 0, 0, 1};
    std::memcpy(arguments, data, std::min(size, ArgumentBytes));
    // Without animation bytes, no animation file at all.
    const Bytes animation(data + std::min(size, ArgumentBytes), data + size);
    const Bytes* existing = size > ArgumentBytes ? &animation : nullptr;
    const Outcome inARow = Run(Folder().File("in-a-row"), existing, arguments, false);
    const Outcome once = Run(Folder().File("once"), existing, arguments, true);
    Check(once.result.frameAdded == inARow.result.frameAdded, "the frame export's result");
    Check(once.result.updated == inARow.result.updated, "the update's result");
    Check(once.exists == inARow.exists && once.animation == inARow.animation,
          "the animation of the two steps in a row");
    Check(once.entries == inARow.entries, "the folder of the two steps in a row");

    const Outcome changedInARow = Run(Folder().File("in-a-row"), existing, arguments, false, true);
    const Outcome changedOnce = Run(Folder().File("once"), existing, arguments, true, true);
    Check(changedOnce.result.frameAdded == changedInARow.result.frameAdded,
          "the frame export's result with changed parts");
    Check(changedOnce.result.updated == changedInARow.result.updated,
          "the update's result with changed parts");
    Check(changedOnce.exists == changedInARow.exists && changedOnce.shown == changedInARow.shown,
          "the pictures of the two steps in a row with changed parts");
    Check(changedOnce.entries == changedInARow.entries,
          "the folder of the two steps in a row with changed parts");
    return 0;
}
