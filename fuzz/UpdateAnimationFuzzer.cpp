// The animation update on arbitrary animation bytes and arguments. Whatever the file holds,
// the update ends, reads nothing outside the file, and either rewrites the animation or
// leaves it byte for byte, with no temporary file left behind. A file in the layout the frame
// export writes is always rewritten (for a rate of at least 1); when giflib reads it, it
// reads the result too: the head as it was and a selection of the frames, unchanged, within
// the span, spaced by the skip interval, the last one waiting the pause.
//
// Input: bytes 0-3 the cutoff in seconds from 2026-01-01 00:00:00 UTC (signed, little-endian),
// byte 4 the rate (signed), bytes 5-6 the pause, bytes 7-8 the skip interval in minutes, then
// the animation file.
#include "CaptureModel.h"
#include "ExportInput.h"
#include "FrameId.h"
#include "GifExporter.h"
#include "PosixFileAccess.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

namespace {

constexpr std::int64_t BaseTime = 1767225600; // 2026-01-01 00:00:00 UTC
constexpr std::size_t ArgumentBytes = 9;

struct Arguments {
    std::int64_t cutoff = BaseTime;
    std::int32_t rate = 1;
    std::uint16_t frameDelay = 0;
    std::uint16_t skipMinutes = 0;
};

Arguments TakeArguments(const std::uint8_t* data) {
    Arguments arguments;
    std::int32_t offset = 0;
    std::memcpy(&offset, data, sizeof offset);
    arguments.cutoff = BaseTime + offset;
    arguments.rate = static_cast<std::int8_t>(data[4]);
    arguments.frameDelay = static_cast<std::uint16_t>(data[5] | data[6] << 8);
    arguments.skipMinutes = static_cast<std::uint16_t>(data[7] | data[8] << 8);
    return arguments;
}

// Walks `gif` as the frame export lays it out, and nothing else: a GIF89a head without a
// global table, one or two comments of one sub-block, the looping extension, then frames of
// stamp, graphic control, image descriptor with a local table and image data, each followed
// directly by the next frame or by the trailer at the very end.
class OwnLayout {
public:
    explicit OwnLayout(const Bytes& gif) : gif(gif) {}

    std::vector<std::string> stamps; // of every frame, in file order

    bool Holds() {
        if (!Has(13) || std::memcmp(gif.data(), "GIF89a", 6) != 0 || (gif[10] & 0x80) != 0) {
            return false;
        }
        at = 13;
        if (!Comment()) {
            return false;
        }
        if (Has(2) && gif[at] == 0x21 && gif[at + 1] == 0xFE && !Comment()) {
            return false;
        }
        if (!Literal("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16) || !Has(3) || gif[at + 2] != 0) {
            return false;
        }
        at += 3;
        do {
            if (!Frame()) {
                return false;
            }
        } while (Has(1) && gif[at] == 0x21);
        return at + 1 == gif.size() && gif[at] == 0x3B;
    }

private:
    bool Has(std::size_t bytes) const { return at + bytes <= gif.size(); }
    bool Literal(const char* bytes, std::size_t length) {
        if (!Has(length) || std::memcmp(gif.data() + at, bytes, length) != 0) {
            return false;
        }
        at += length;
        return true;
    }
    bool Comment() {
        if (!Literal("\x21\xFE", 2) || !Has(1)) {
            return false;
        }
        at += 1 + gif[at];
        return Literal("", 1);
    }
    bool Frame() {
        if (!Literal("\x21\xFE\x10"
                     "Frame_ID: ",
                     13) ||
            !Has(7) || gif[at + 6] != 0) {
            return false;
        }
        stamps.emplace_back(reinterpret_cast<const char*>(gif.data() + at - 10), FrameIdLength);
        at += 7;
        if (!Literal("\x21\xF9\x04", 3) || !Has(5) || gif[at + 4] != 0) {
            return false;
        }
        at += 5;
        if (!Has(10) || gif[at] != 0x2C || (gif[at + 9] & 0x80) == 0) {
            return false;
        }
        at += 10 + (std::size_t{3} << ((gif[at + 9] & 7) + 1));
        if (!Has(1)) {
            return false;
        }
        ++at; // minimum code size
        while (Has(1) && gif[at] != 0) {
            at += 1 + gif[at];
        }
        return Literal("", 1);
    }

    const Bytes& gif;
    std::size_t at = 0;
};

bool SameFrame(const DecodedFrame& a, const DecodedFrame& b) {
    return a.width == b.width && a.height == b.height && a.colorTable == b.colorTable &&
           a.indexes == b.indexes && !a.comments.empty() && !b.comments.empty() &&
           a.comments.back() == b.comments.back();
}

void CheckRewrite(const DecodedGif& before, const DecodedGif& after, const Arguments& arguments) {
    Check(after.ok, "a readable animation stays readable");
    Check(after.screenWidth == before.screenWidth && after.screenHeight == before.screenHeight &&
              !after.hasGlobalTable && after.loopCount == before.loopCount,
          "the head is kept");
    std::size_t next = 0;
    for (const DecodedFrame& frame : after.frames) {
        while (next < before.frames.size() && !SameFrame(before.frames[next], frame)) {
            ++next;
        }
        Check(next < before.frames.size(), "the frames kept are frames of the file, in order");
        ++next;
    }
    std::int64_t previous = 0;
    for (std::size_t i = 0; i < after.frames.size(); ++i) {
        const std::int64_t time = FrameIdTime(after.frames[i].comments.back());
        Check(time >= arguments.cutoff, "every frame kept lies within the span");
        if (i > 0) {
            Check(time != previous &&
                      time >= previous + std::int64_t{arguments.skipMinutes} * 60 - 30,
                  "the frames kept are spaced by the skip interval");
        }
        previous = time;
    }
    if (!after.frames.empty()) {
        Check(after.frames.back().delay == arguments.frameDelay, "the last frame waits the pause");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "UTC", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t head[ArgumentBytes] = {};
    std::memcpy(head, data, std::min(size, ArgumentBytes));
    const Arguments arguments = TakeArguments(head);
    const Bytes animation =
        size > ArgumentBytes ? Bytes(data + ArgumentBytes, data + size) : Bytes{};
    const std::string path = Folder().File("anim.gif");
    WriteFile(path, animation);

    // With frames that store only their changed part, the update decodes every frame: it
    // rewrites no file that the plain update would not, keeps the same frames with the same
    // delays, or leaves the file as it was.
    PosixFileAccess files;
    std::optional<DecodedGif> changedRewrite;
    {
        CGifExporter changed(files);
        changed.exportName = path;
        changed.changedOnly = true;
        const bool changedRewritten = changed.UpdateAnimation(
            arguments.cutoff, arguments.rate, arguments.frameDelay, arguments.skipMinutes);
        Check(SortedEntries() == std::vector<std::string>{"anim.gif"},
              "no other file is left with changed parts");
        if (!changedRewritten) {
            Check(ReadFile(path) == animation, "a failure with changed parts leaves the file");
        } else {
            changedRewrite = DecodeGif(path);
        }
        WriteFile(path, animation);
    }
    CGifExporter exporter(files);
    exporter.exportName = path;
    const bool rewritten = exporter.UpdateAnimation(arguments.cutoff, arguments.rate,
                                                    arguments.frameDelay, arguments.skipMinutes);
    if (changedRewrite) {
        Check(rewritten, "changed parts rewrite only what the plain update rewrites");
        const DecodedGif plain = DecodeGif(path);
        if (plain.ok && changedRewrite->ok) {
            const auto stampsAndDelays = [](const DecodedGif& gif) {
                std::vector<std::pair<std::vector<std::string>, int>> frames;
                for (const DecodedFrame& frame : gif.frames) {
                    frames.emplace_back(frame.comments, frame.delay);
                }
                return frames;
            };
            Check(stampsAndDelays(*changedRewrite) == stampsAndDelays(plain),
                  "changed parts keep the frames and delays of the plain update");
        }
    }

    Check(SortedEntries() == std::vector<std::string>{"anim.gif"}, "no other file is left");
    OwnLayout layout(animation);
    const bool ownLayout = layout.Holds();
    if (ownLayout) {
        // The first frame within the span is kept, unless it is as early as the start value
        // of the last kept time.
        const bool keepsAFrame =
            std::any_of(layout.stamps.begin(), layout.stamps.end(), [&](const std::string& stamp) {
                const std::int64_t time = FrameIdTime(stamp);
                return time >= arguments.cutoff && time > 1999;
            });
        Check(rewritten == (arguments.rate >= 1 && keepsAFrame),
              "an animation in the frame export's layout is rewritten when a frame stays");
    }
    if (!rewritten) {
        Check(ReadFile(path) == animation, "a failure leaves the animation as it was");
        return 0;
    }
    if (!ownLayout) {
        return 0;
    }
    const DecodedGif before = [&] {
        const std::string copy = Folder().File("before.gif");
        WriteFile(copy, animation);
        DecodedGif gif = DecodeGif(copy);
        std::filesystem::remove(copy);
        return gif;
    }();
    if (before.ok) {
        CheckRewrite(before, DecodeGif(path), arguments);
    }
    return 0;
}
