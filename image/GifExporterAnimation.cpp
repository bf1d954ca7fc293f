// The animation update: walks the animation as the frame export writes it, by fixed block
// sizes, and copies the head and the frames it keeps into a new file that replaces the
// animation when complete. Every read is checked, so a truncated or foreign file ends the
// walk with a failure instead of reading past its end; each step consumes input, so the walk
// always ends.
#include "BlockReader.h"
#include "FileAccess.h"
#include "FrameId.h"
#include "FrameSource.h"
#include "GifExporter.h"
#include "ReadStop.h"

#include <cerrno>
#include <memory>
#include <string_view>

namespace {

// Earlier than any frame.
constexpr std::int64_t TimeSentinel = 1999;
// A frame up to this much early still counts as a full skip interval after the last kept one.
constexpr std::int64_t SkipTolerance = 30;

// The gap to the next kept frame at `rate` minutes of real time per second of animation, in
// 1/100 s, truncated and cut to 16 bits. The factor is the single-precision value nearest to
// 1/60, slightly above it, which the delays of existing animations were computed with.
std::uint16_t DelayForGap(std::int64_t gapSeconds, std::int32_t rate) {
    const double minutes = static_cast<double>(gapSeconds) * static_cast<double>(1.0f / 60.0f);
    const double hundredths = minutes / rate * 100.0;
    return static_cast<std::uint16_t>(static_cast<std::int64_t>(hundredths) & 0xFFFF);
}

class AnimationRewriter {
public:
    AnimationRewriter(BlockReader& input, GifOutput& output, std::int64_t cutoff, std::int32_t rate,
                      std::uint16_t skipMinutes)
        : input(input), output(output), cutoff(cutoff), rate(rate), skipMinutes(skipMinutes) {}

    // Signature, logical screen, one or two comments and the application extension.
    bool CopyHead() {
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
            if (!input.CopyTo(output, 17)) {
                return false;
            }
        }
        return input.Skip(1); // the 0x21 that opens the first frame
    }

    // Every frame up to the trailer; false when the file ends before it.
    bool CopyFrames() {
        for (;;) {
            if (!CopyFrame()) {
                return false;
            }
            std::uint8_t next = 0;
            do {
                if (!input.Byte(next)) {
                    return false;
                }
            } while (next != 0x3B && next != 0x21); // stray bytes between frames go
            if (next == 0x3B) {
                return true;
            }
        }
    }

    bool KeptAnyFrame() const { return delayPosition >= 0; }

    // The trailer, and the pause of the last kept frame.
    void Finish(std::uint16_t frameDelay) {
        output.Put(0x3B);
        if (delayPosition >= 0) {
            PatchDelay(frameDelay);
        }
    }

private:
    bool CopyComment() {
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

    bool CopyFrame() {
        std::uint8_t stamp[18]; // length 0x10, the frame stamp, terminator
        if (!input.Skip(1) || !input.Read(stamp, sizeof stamp)) {
            return false;
        }
        const std::int64_t time =
            frameTimes.Time(std::string_view(reinterpret_cast<const char*>(stamp) + 1, 16));
        const bool keep = time >= cutoff && time != lastKeptTime && time >= nextAllowedTime;
        if (keep) {
            output.Put(0x21);
            output.Put(0xFE);
            output.Write(stamp, sizeof stamp);
            if (delayPosition >= 0) {
                PatchDelay(DelayForGap(time - lastKeptTime, rate));
            }
            lastKeptTime = time;
            nextAllowedTime = time + std::int64_t{skipMinutes} * 60 - SkipTolerance;
        }
        std::uint8_t control[8];
        std::uint8_t descriptor[10];
        if (!input.Read(control, sizeof control) || !input.Read(descriptor, sizeof descriptor)) {
            return false;
        }
        if (keep) {
            output.Write(control, sizeof control);
            delayPosition = output.Position() - 4;
            output.Write(descriptor, sizeof descriptor);
        }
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

    bool CopyImageData(bool keep) {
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

    bool Transfer(std::size_t size, bool keep) {
        return keep ? input.CopyTo(output, size) : input.Skip(size);
    }

    void PatchDelay(std::uint16_t delay) {
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(delay & 0xFF),
                                       static_cast<std::uint8_t>(delay >> 8)};
        output.Patch(delayPosition, bytes, sizeof bytes);
    }

    BlockReader& input;
    GifOutput& output;
    FrameTimeReader frameTimes;
    const std::int64_t cutoff;
    const std::int32_t rate;
    const std::uint16_t skipMinutes;
    std::int64_t lastKeptTime = TimeSentinel;
    std::int64_t nextAllowedTime = TimeSentinel;
    // Where the last kept frame's delay lies in the output; -1 before the first kept frame.
    std::int64_t delayPosition = -1;
};

} // namespace

bool CGifExporter::UpdateAnimation(std::int64_t cutoff, std::int32_t rate, std::uint16_t frameDelay,
                                   std::uint16_t skipMinutes) {
    // Delays divide by the rate.
    if (rate < 1) {
        return false;
    }
    std::FILE* animation = files.OpenRegularFile(exportName);
    if (!animation) {
        return false;
    }
    const std::unique_ptr<FileReplacement> rewritten = files.ReplaceFile(exportName);
    if (!rewritten->Create()) {
        std::fclose(animation);
        return false;
    }
    output.Attach(rewritten->File(), 0);
    ReadStop stop(stopRequested);
    BlockReader input(animation, stop);
    AnimationRewriter rewriter(input, output, cutoff, rate, skipMinutes);
    // A head without a frame is no picture a reader can show (when this update's frame could
    // not be added and every older one lies before the span): the frames stay until a new one
    // comes.
    const bool walked = rewriter.CopyHead() && rewriter.CopyFrames() && rewriter.KeptAnyFrame();
    std::fclose(animation);
    if (walked) {
        rewriter.Finish(frameDelay);
    }
    const bool written = output.Detach();
    return walked && written && rewritten->Commit();
}

CGifExporter::FrameAndUpdate CGifExporter::AddFrameAndUpdate(
    const std::vector<std::uint32_t>& colors, std::vector<std::uint32_t>& counts,
    std::int64_t cutoff, std::int32_t rate, std::uint16_t frameDelay, std::uint16_t skipMinutes) {
    const std::vector<std::uint32_t> givenCounts = counts;
    if (AddFrameInUpdate(colors, counts, cutoff, rate, frameDelay, skipMinutes)) {
        return {true, true};
    }
    counts = givenCounts;
    FrameAndUpdate result;
    result.frameAdded = AddFrame(colors, counts);
    result.updated = UpdateAnimation(cutoff, rate, frameDelay, skipMinutes);
    return result;
}

bool CGifExporter::AddFrameInUpdate(const std::vector<std::uint32_t>& colors,
                                    std::vector<std::uint32_t>& counts, std::int64_t cutoff,
                                    std::int32_t rate, std::uint16_t frameDelay,
                                    std::uint16_t skipMinutes) {
    if (rate < 1) {
        return false;
    }
    ReadStop stop(stopRequested);
    FrameSource source(stop);
    if (!OpenFrameSource(colors, counts, source)) {
        return false;
    }
    // The animation as it is; a missing one is one of length 0, as for the frame export.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> animation(
        files.OpenRegularFile(exportName), std::fclose);
    if (!animation && errno != ENOENT) {
        return false;
    }
    std::int64_t length = 0;
    if (animation && (std::fseek(animation.get(), 0, SEEK_END) != 0 ||
                      (length = std::ftell(animation.get())) < 0 ||
                      std::fseek(animation.get(), 0, SEEK_SET) != 0)) {
        return false;
    }
    // The new frame (behind the head of a new animation) and the trailer, in a file of their
    // own that is never named: together with the animation less its last byte, it is what the
    // frame export would write.
    const std::unique_ptr<FileReplacement> frame = files.ReplaceFile(exportName);
    if (!frame->Create()) {
        return false;
    }
    output.Attach(frame->File(), 0);
    const bool encoded = WriteNewFrame(source, length == 0, stop);
    output.Put(0x3B);
    if (!output.Detach() || !encoded || std::fseek(frame->File(), 0, SEEK_SET) != 0) {
        return false;
    }

    const std::unique_ptr<FileReplacement> rewritten = files.ReplaceFile(exportName);
    if (!rewritten->Create()) {
        return false;
    }
    output.Attach(rewritten->File(), 0);
    std::vector<BlockReader::Part> parts;
    if (length > 0) {
        parts.push_back({animation.get(), length - 1});
    }
    parts.push_back({frame->File(), -1});
    BlockReader input(std::move(parts), stop);
    AnimationRewriter rewriter(input, output, cutoff, rate, skipMinutes);
    const bool walked = rewriter.CopyHead() && rewriter.CopyFrames() && rewriter.KeptAnyFrame();
    if (walked) {
        rewriter.Finish(frameDelay);
    }
    const bool written = output.Detach();
    return walked && written && rewritten->Commit();
}
