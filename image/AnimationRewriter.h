#pragma once

#include "FrameId.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>

class BlockReader;
class FrameCompositor;
class GifOutput;
class ReadStop;

// Walks an animation as the frame export writes it, by fixed block sizes, and copies the head
// and the frames it keeps to `output`: the frames within the span, spaced by the skip
// interval, each with the delay of the gap to the next kept frame. Every read is checked, so
// a truncated or foreign file ends the walk with a failure instead of reading past its end;
// each step consumes input, so the walk always ends.
//
// Given a compositor, the walk also decodes every frame, kept or not, into the picture it
// shows. A kept frame that stores only a changed part can then no longer follow the frame it
// was made against when that one was dropped: it is written whole instead, from the picture,
// which is exactly the frame's own picture. A whole frame is decoded only when a changed part
// is drawn over it or its picture is asked for: the frames of a file of whole frames are
// copied without decoding, but the last.
class AnimationRewriter {
public:
    // Writes the LZW minimum code size and the image data of the compositor's picture, in
    // its last frame's colour table; false when the picture holds a colour not in it.
    using WholeImageWriter = std::function<bool(FrameCompositor&)>;

    AnimationRewriter(BlockReader& input, GifOutput& output, std::int64_t cutoff, std::int32_t rate,
                      std::uint16_t skipMinutes);
    // Decoding the frames into `compositor`; `source` is the file `input` reads from its
    // start, read again where a whole frame is decoded later.
    AnimationRewriter(BlockReader& input, GifOutput& output, std::int64_t cutoff, std::int32_t rate,
                      std::uint16_t skipMinutes, FrameCompositor& compositor,
                      WholeImageWriter writeWhole, std::FILE* source, ReadStop& stop);

    // Signature, logical screen, one or two comments and the application extension.
    bool CopyHead();
    // Every frame up to the trailer; false when the file ends before it. With `toInputEnd`
    // the frames end where the input ends, and a trailer before it is a failure.
    bool CopyFrames(bool toInputEnd = false);

    // Decides on a frame written by the caller after the walk, stamped `stamp` (the length
    // byte, the frame stamp and the terminator). When it is kept, writes its stamp comment and
    // the delay of the frame kept before it, and returns true: the caller writes the rest and
    // gives the position of its graphic control extension.
    bool KeepFrame(const std::uint8_t* stamp);
    void FrameControlAt(std::int64_t position) { delayPosition = position + 4; }
    // Whether the last frame of the walk was kept, so that a frame after it may build on it.
    bool LastFrameKept() const { return lastFrameKept; }
    // Decodes what is left of the picture after the last frame of the walk; false when a
    // frame cannot be decoded.
    bool CompletePicture();

    bool KeptAnyFrame() const { return delayPosition >= 0; }
    // The frames written so far, those the caller decided on with KeepFrame included.
    int KeptFrames() const { return keptFrames; }
    // The trailer, and the pause of the last kept frame.
    void Finish(std::uint16_t frameDelay);

    static constexpr std::size_t StampSize = 18; // length 0x10, the frame stamp, terminator

private:
    bool CopyComment();
    bool CopyFrame();
    bool CopyDecodedFrame(const std::uint8_t* stamp, std::int64_t time, bool keep,
                          const std::uint8_t* control, const std::uint8_t* descriptor);
    bool Keeps(std::int64_t time) const;
    bool DecodePendingFrame();
    void WriteStamp(const std::uint8_t* stamp, std::int64_t time);
    // The stamp, graphic control (whose delay is set later) and image descriptor of a kept
    // frame.
    void WriteKeptHead(const std::uint8_t* stamp, std::int64_t time, const std::uint8_t* control,
                       const std::uint8_t* descriptor);
    bool CopyImageData(bool keep);
    bool Transfer(std::size_t size, bool keep);
    void PatchDelay(std::uint16_t delay);

    BlockReader& input;
    GifOutput& output;
    FrameTimeReader frameTimes;
    const std::int64_t cutoff;
    const std::int32_t rate;
    const std::uint16_t skipMinutes;
    FrameCompositor* const compositor;
    const WholeImageWriter writeWhole;
    std::int64_t lastKeptTime;
    std::int64_t nextAllowedTime;
    // Where the last kept frame's delay lies in the output; -1 before the first kept frame.
    std::int64_t delayPosition = -1;
    int keptFrames = 0;
    bool lastFrameKept = false;
    std::FILE* const source = nullptr;
    ReadStop* const stop = nullptr;
    // The last whole frame, not decoded yet: its blocks and where its image data begin.
    struct PendingFrame {
        std::uint8_t control[8];
        std::uint8_t descriptor[10];
        std::uint8_t table[3 * 256];
        std::uint8_t minimumCodeSize;
        std::int64_t dataOffset;
    };
    std::optional<PendingFrame> pending;
};
