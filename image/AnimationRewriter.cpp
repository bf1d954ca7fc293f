/*
 * Thins out a GIF animation in one forward pass: the head is copied, each frame's stamp decides
 * whether the frame is kept, and the rest is read past. CopyHead must run first, then CopyFrames,
 * then Finish, because each goes on from where the one before stopped; frames of the caller's own
 * go in through KeepFrame before Finish. A frame's delay depends on the next kept frame, so it is
 * patched afterwards at delayPosition. With a compositor, a whole frame waits in pending until a
 * changed part has to be drawn over it. A false return can leave a partly written output.
 */
#include "AnimationRewriter.h"

#include "BlockReader.h"
#include "FrameCompositor.h"
#include "GifOutput.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// Earlier than any frame.
constexpr std::int64_t TimeSentinel = 1999;
// A frame up to this much early still counts as a full skip interval after the last kept one.
constexpr std::int64_t SkipTolerance = 30;

// The gap to the next kept frame at `rate` minutes of real time per second of animation, in
// 1/100 s, truncated and cut to 16 bits. The factor is the single-precision value nearest to
// 1/60, slightly above it, which the delays of existing animations were computed with.
std::uint16_t DelayForGap(std::int64_t gapSeconds, std::int32_t rate) {
    // For a gap of 600 s at rate 10 this gives 10.0000005 minutes, then 100.000005 hundredths, cut
    // to 100, a delay of one second. The factor's small excess keeps such whole results from being
    // truncated to one less.
    const double minutes = static_cast<double>(gapSeconds) * static_cast<double>(1.0f / 60.0f);
    const double hundredths = minutes / rate * 100.0;
    return static_cast<std::uint16_t>(static_cast<std::int64_t>(hundredths) & 0xFFFF);
}

// A whole frame's graphic control: no disposal, no transparency, delay 0 until patched.
constexpr std::uint8_t WholeFrameControl[8] = {0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};

} // namespace

AnimationRewriter::AnimationRewriter(BlockReader& input, GifOutput& output, std::int64_t cutoff,
                                     std::int32_t rate, std::uint16_t skipMinutes)
    : input(input), output(output), cutoff(cutoff), rate(rate), skipMinutes(skipMinutes),
      compositor(nullptr), lastKeptTime(TimeSentinel), nextAllowedTime(TimeSentinel) {}

// The reader, output, compositor, source and stop are held by reference or pointer and not owned,
// so they must outlive this object.
AnimationRewriter::AnimationRewriter(BlockReader& input, GifOutput& output, std::int64_t cutoff,
                                     std::int32_t rate, std::uint16_t skipMinutes,
                                     FrameCompositor& compositor, WholeImageWriter writeWhole,
                                     std::FILE* source, ReadStop& stop)
    : input(input), output(output), cutoff(cutoff), rate(rate), skipMinutes(skipMinutes),
      compositor(&compositor), writeWhole(std::move(writeWhole)), lastKeptTime(TimeSentinel),
      nextAllowedTime(TimeSentinel), source(source), stop(&stop) {}

// Comments are taken up with their 0x21 0xFE already read, which is why the introducer is consumed
// before each CopyComment.
bool AnimationRewriter::CopyHead() {
    std::uint8_t screen[13];
    std::uint8_t introducer[2];
    if (!input.Read(screen, sizeof screen) || !input.Read(introducer, sizeof introducer)) {
        return false;
    }
    output.Write(screen, sizeof screen);
    if (introducer[0] != 0x21 || introducer[1] != 0xFE || !CopyComment()) {
        return false;
    }
    std::uint8_t next = 0;
    if (!input.Byte(next)) {
        return false;
    }
    if (next == 0x21) {
        std::uint8_t label = 0;
        if (!input.Byte(label)) {
            return false;
        }
        // A second comment is followed by the application extension's 0x21, 0xFF.
        if (label == 0xFE && (!CopyComment() || !input.Skip(2))) {
            return false;
        }
        output.Put(0x21);
        output.Put(0xFF);
        // The 17 bytes after 0x21 0xFF are the length 11, the eleven name bytes, the sub-block 3,
        // 1 and the two-byte loop count, and the terminator.
        if (!input.CopyTo(output, 17)) {
            return false;
        }
    }
    return input.Skip(1); // the 0x21 that opens the first frame
}

// Each turn starts with the frame's 0x21 already consumed, by CopyHead for the first frame and by
// the search below for later ones. The trailer is not copied here, so that the caller can still
// add frames before Finish writes it.
bool AnimationRewriter::CopyFrames(bool toInputEnd) {
    for (;;) {
        if (!CopyFrame()) {
            return false;
        }
        std::uint8_t next = 0;
        do {
            if (!input.Byte(next)) {
                return toInputEnd && input.Complete();
            }
        } while (next != 0x3B && next != 0x21); // stray bytes between frames go
        if (next == 0x3B) {
            return !toInputEnd;
        }
    }
}

// After a true return FrameControlAt has to be called before the next frame is decided on; until
// then delayPosition still points into the frame kept before.
bool AnimationRewriter::KeepFrame(const std::uint8_t* stamp) {
    const std::int64_t time =
        frameTimes.Time(std::string_view(reinterpret_cast<const char*>(stamp) + 1, 16));
    if (!Keeps(time)) {
        return false;
    }
    WriteStamp(stamp, time);
    return true;
}

// The last kept frame has no gap after it, so it gets the given pause. With no frame kept there is
// nothing to patch.
void AnimationRewriter::Finish(std::uint16_t frameDelay) {
    output.Put(0x3B);
    if (delayPosition >= 0) {
        PatchDelay(frameDelay);
    }
}

bool AnimationRewriter::CopyComment() {
    std::uint8_t length = 0;
    if (!input.Byte(length)) {
        return false;
    }
    output.Put(0x21);
    output.Put(0xFE);
    output.Put(length);
    if (!input.CopyTo(output, length)) {
        return false;
    }
    output.Put(0x00);
    return input.Skip(1);
}

// After a frame kept at time T with a skip of 10 minutes, the next is accepted from T + 570 s.
// With a skip of 0 that bound lies 30 s before T, so only the comparison with lastKeptTime drops a
// second frame of the same time.
bool AnimationRewriter::Keeps(std::int64_t time) const {
    return time >= cutoff && time != lastKeptTime && time >= nextAllowedTime;
}

void AnimationRewriter::WriteStamp(const std::uint8_t* stamp, std::int64_t time) {
    output.Put(0x21);
    output.Put(0xFE);
    output.Write(stamp, StampSize);
    // This must come before lastKeptTime changes: delayPosition and lastKeptTime both still belong
    // to the previous kept frame, whose delay is the gap up to this one.
    if (delayPosition >= 0) {
        PatchDelay(DelayForGap(time - lastKeptTime, rate));
    }
    lastKeptTime = time;
    nextAllowedTime = time + std::int64_t{skipMinutes} * 60 - SkipTolerance;
    ++keptFrames;
}

void AnimationRewriter::WriteKeptHead(const std::uint8_t* stamp, std::int64_t time,
                                      const std::uint8_t* control, const std::uint8_t* descriptor) {
    WriteStamp(stamp, time);
    output.Write(control, 8);
    // The delay is bytes 4 and 5 of the 8-byte graphic control just written, so it starts 4 bytes
    // back. WriteStamp has to run first, as it still needs the old position.
    delayPosition = output.Position() - 4;
    output.Write(descriptor, 10);
}

// Control and descriptor are read before anything is written, so a file that ends inside them adds
// no part of this frame to the output.
bool AnimationRewriter::CopyFrame() {
    std::uint8_t stamp[StampSize];
    if (!input.Skip(1) || !input.Read(stamp, sizeof stamp)) {
        return false;
    }
    const std::int64_t time =
        frameTimes.Time(std::string_view(reinterpret_cast<const char*>(stamp) + 1, 16));
    const bool keep = Keeps(time);
    std::uint8_t control[8];
    std::uint8_t descriptor[10];
    if (!input.Read(control, sizeof control) || !input.Read(descriptor, sizeof descriptor)) {
        return false;
    }
    if (compositor) {
        return CopyDecodedFrame(stamp, time, keep, control, descriptor);
    }
    lastFrameKept = keep;
    if (keep) {
        WriteKeptHead(stamp, time, control, descriptor);
    }
    // The low three bits n of the descriptor's flags give 2 << n colours of 3 bytes: 0 means 2
    // colours or 6 bytes, 7 means 256 colours or 768 bytes.
    const std::size_t tableEntries = std::size_t{2} << (descriptor[9] & 7);
    std::uint8_t minimumCodeSize = 0;
    if (!Transfer(3 * tableEntries, keep) || !input.Byte(minimumCodeSize)) {
        return false;
    }
    if (keep) {
        output.Put(minimumCodeSize);
    }
    return CopyImageData(keep);
}

bool AnimationRewriter::CopyDecodedFrame(const std::uint8_t* stamp, std::int64_t time, bool keep,
                                         const std::uint8_t* control,
                                         const std::uint8_t* descriptor) {
    const std::size_t tableBytes = 3 * (std::size_t{2} << (descriptor[9] & 7));
    std::uint8_t table[3 * 256];
    std::uint8_t minimumCodeSize = 0;
    if (!input.Read(table, tableBytes) || !input.Byte(minimumCodeSize)) {
        return false;
    }
    // Bits 2 to 4 of the control's flags are the disposal method; 1, leave in place, marks a
    // changed part here, and any other value a whole frame. A new whole frame replaces one still
    // pending, which is then never decoded.
    if ((control[3] >> 2 & 7) != 1) {
        // A whole frame: decoded once a changed part follows it.
        pending.emplace();
        std::copy(control, control + 8, pending->control);
        std::copy(descriptor, descriptor + 10, pending->descriptor);
        std::copy(table, table + tableBytes, pending->table);
        pending->minimumCodeSize = minimumCodeSize;
        // Taken before the image data is copied, so it points at the length byte of the first
        // sub-block.
        pending->dataOffset = input.Position();
        lastFrameKept = keep;
        if (keep) {
            WriteKeptHead(stamp, time, control, descriptor);
            output.Write(table, tableBytes);
            output.Put(minimumCodeSize);
        }
        return CopyImageData(keep);
    }
    // The pending whole frame has to be in the picture before the changed part is drawn over it.
    if (!DecodePendingFrame() || !compositor->Begin(control, descriptor, table, minimumCodeSize)) {
        return false;
    }
    // A changed part whose frame before it is gone is written whole.
    const bool whole = keep && !lastFrameKept;
    // A dropped part is still decoded, since later parts build on it. If B is dropped from the
    // parts B, C, D, then C is written whole and D is copied again, because the output shows the
    // right picture after C.
    const bool copied = keep && !whole;
    lastFrameKept = keep;
    if (copied) {
        WriteKeptHead(stamp, time, control, descriptor);
        output.Write(table, tableBytes);
        output.Put(minimumCodeSize);
    }
    std::uint8_t block[255];
    for (;;) {
        std::uint8_t length = 0;
        if (!input.Byte(length)) {
            return false;
        }
        if (copied) {
            output.Put(length);
        }
        if (length == 0) {
            break;
        }
        if (!input.Read(block, length) || !compositor->Feed(block, length)) {
            return false;
        }
        if (copied) {
            output.Write(block, length);
        }
    }
    if (!compositor->End()) {
        return false;
    }
    if (whole) {
        std::uint8_t wholeDescriptor[10];
        std::copy(descriptor, descriptor + 10, wholeDescriptor);
        const auto width = static_cast<std::uint16_t>(compositor->Width());
        const auto height = static_cast<std::uint16_t>(compositor->Height());
        const std::uint8_t place[8] = {0,
                                       0,
                                       0,
                                       0,
                                       static_cast<std::uint8_t>(width & 0xFF),
                                       static_cast<std::uint8_t>(width >> 8),
                                       static_cast<std::uint8_t>(height & 0xFF),
                                       static_cast<std::uint8_t>(height >> 8)};
        // Only position and size change: the part becomes the full picture at 0,0, while the flags
        // byte stays and so still matches the colour table written below.
        std::copy(place, place + 8, wholeDescriptor + 1);
        WriteKeptHead(stamp, time, WholeFrameControl, wholeDescriptor);
        output.Write(table, tableBytes);
        return writeWhole(*compositor);
    }
    return true;
}

bool AnimationRewriter::CompletePicture() {
    return !compositor || DecodePendingFrame();
}

bool AnimationRewriter::DecodePendingFrame() {
    if (!pending) {
        return true;
    }
    // Copied and cleared first, so a frame is decoded at most once, even when decoding fails.
    const PendingFrame frame = *pending;
    pending.reset();
    if (!compositor->Begin(frame.control, frame.descriptor, frame.table, frame.minimumCodeSize)) {
        return false;
    }
    // The walk's reads go on from where they were.
    const long resume = std::ftell(source);
    if (resume < 0 || std::fseek(source, static_cast<long>(frame.dataOffset), SEEK_SET) != 0) {
        return false;
    }
    // A reader of its own leaves the position and state of `input` alone. Failures in the loop
    // break instead of returning, so the file position is restored in every case.
    BlockReader data(source, *stop, 1 << 16);
    bool decoded = false;
    std::uint8_t block[255];
    for (;;) {
        std::uint8_t length = 0;
        if (!data.Byte(length)) {
            break;
        }
        if (length == 0) {
            decoded = true;
            break;
        }
        if (!data.Read(block, length) || !compositor->Feed(block, length)) {
            break;
        }
    }
    const bool resumed = std::fseek(source, resume, SEEK_SET) == 0;
    return decoded && resumed && compositor->End();
}

// The length byte, including the closing 0, is written before its data; a dropped frame is walked
// the same way to find its end.
bool AnimationRewriter::CopyImageData(bool keep) {
    for (;;) {
        std::uint8_t length = 0;
        if (!input.Byte(length)) {
            return false;
        }
        if (keep) {
            output.Put(length);
        }
        if (length == 0) {
            return true;
        }
        if (!Transfer(length, keep)) {
            return false;
        }
    }
}

bool AnimationRewriter::Transfer(std::size_t size, bool keep) {
    return keep ? input.CopyTo(output, size) : input.Skip(size);
}

void AnimationRewriter::PatchDelay(std::uint16_t delay) {
    // GIF stores the delay low byte first: 300 becomes 0x2C, 0x01.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(delay & 0xFF),
                                   static_cast<std::uint8_t>(delay >> 8)};
    output.Patch(delayPosition, bytes, sizeof bytes);
}
