/*
 * Makes and inspects animations for the tests. AddFrame writes a capture, counts its colours and
 * hands both to an exporter made for that one frame, so that nothing but the files carries over
 * between calls. Update works on the same animation path with another new exporter. The free
 * functions read the times and delays back from a decoded file.
 */
#include "AnimationTestSupport.h"

#include "ColorCensus.h"
#include "FrameId.h"
#include "GifExporter.h"
#include "MemoryTextControl.h"
#include "PosixFileAccess.h"
#include "StatusLog.h"

#include <cstdio>

AnimationBuilder::AnimationBuilder(const TempFolder& dir)
    : capture(dir.File("capture.bmp")), animation(dir.File("anim.gif")) {}

bool AnimationBuilder::AddFrame(std::int64_t time, const TestBitmap& bitmap, int depth,
                                const std::string& comment) {
    const Bytes file = MakeBitmap(bitmap);
    WriteFile(capture, file);
    MemoryTextControl control;
    StatusLog log(control);
    std::vector<std::uint32_t> colors, counts;
    std::FILE* open = std::fopen(capture.c_str(), "rb");
    if (!open) {
        return false;
    }
    const int found = CountColors(open, counts, colors, log);
    std::fclose(open);
    // A negative count means that the capture could not be counted, so the exporter is not
    // reached.
    if (found < 0) {
        return false;
    }
    PosixFileAccess files;
    CGifExporter exporter(files);
    exporter.captureFile = capture;
    exporter.exportName = animation;
    exporter.colorDepth = depth;
    exporter.comment = comment;
    exporter.captureFileSize = static_cast<std::int64_t>(file.size());
    exporter.frameId = BuildFrameId(LocalTime(time));
    if (writeLimit == 0) {
        return exporter.AddFrame(colors, counts);
    }
    // Set after the capture has been written, so that the limit meets just the frame export.
    FileSizeLimit limit(writeLimit);
    return exporter.AddFrame(colors, counts);
}

bool AnimationBuilder::Update(std::int64_t cutoff, std::int32_t rate, std::uint16_t frameDelay,
                              std::uint16_t skipMinutes) {
    PosixFileAccess files;
    CGifExporter exporter(files);
    exporter.exportName = animation;
    return exporter.UpdateAnimation(cutoff, rate, frameDelay, skipMinutes);
}

TestBitmap AnimationBuilder::SmallPicture(std::int64_t time) {
    // The factor is odd, so two times less than 2^24 seconds apart differ in the low 24 bits of
    // the product, and so in each pixel.
    const auto seed = static_cast<std::uint32_t>(time);
    return TestBitmap{
        .width = 2, .height = 2, .bits = 32, .pixel = [seed](int x, int y) {
            return (seed * 2654435761u + static_cast<std::uint32_t>(x * 77 + y * 1313)) & 0xFFFFFF;
        }};
}

std::vector<std::int64_t> FrameTimes(const DecodedGif& gif) {
    std::vector<std::int64_t> times;
    for (const DecodedFrame& frame : gif.frames) {
        // The stamp is the last comment before its frame; the first frame has those of the head in
        // front of it. A frame without comments gives -1.
        times.push_back(frame.comments.empty() ? -1 : FrameIdTime(frame.comments.back()));
    }
    return times;
}

std::vector<int> FrameDelays(const DecodedGif& gif) {
    std::vector<int> delays;
    for (const DecodedFrame& frame : gif.frames) {
        delays.push_back(frame.delay);
    }
    return delays;
}
