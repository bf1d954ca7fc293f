// The animation update: the head and the frames kept are copied into a new file that replaces
// the animation when complete.
#include "AnimationRewriter.h"
#include "BlockReader.h"
#include "FileAccess.h"
#include "FrameCompositor.h"
#include "FrameId.h"
#include "FrameSource.h"
#include "GifExporter.h"
#include "ReadStop.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>

bool CGifExporter::UpdateAnimation(std::int64_t cutoff, std::int32_t rate, std::uint16_t frameDelay,
                                   std::uint16_t skipMinutes) {
    framesKept = 0;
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
    // Changed parts need the pictures they are drawn over.
    FrameCompositor shown;
    std::optional<AnimationRewriter> rewriter;
    if (changedOnly) {
        rewriter.emplace(input, output, cutoff, rate, skipMinutes, shown, WholeImageWriter(),
                         animation, stop);
    } else {
        rewriter.emplace(input, output, cutoff, rate, skipMinutes);
    }
    // A head without a frame is no picture a reader can show (when this update's frame could
    // not be added and every older one lies before the span): the frames stay until a new one
    // comes.
    const bool walked = rewriter->CopyHead() && rewriter->CopyFrames() && rewriter->KeptAnyFrame();
    std::fclose(animation);
    if (walked) {
        rewriter->Finish(frameDelay);
    }
    return Committed(walked, *rewriter, *rewritten);
}

CGifExporter::FrameAndUpdate CGifExporter::AddFrameAndUpdate(
    const std::vector<std::uint32_t>& colors, std::vector<std::uint32_t>& counts,
    std::int64_t cutoff, std::int32_t rate, std::uint16_t frameDelay, std::uint16_t skipMinutes) {
    const std::vector<std::uint32_t> givenCounts = counts;
    if (AddFrameInUpdate(colors, counts, cutoff, rate, frameDelay, skipMinutes)) {
        return {true, true, framesKept};
    }
    counts = givenCounts;
    FrameAndUpdate result;
    result.frameAdded = AddFrame(colors, counts);
    result.updated = UpdateAnimation(cutoff, rate, frameDelay, skipMinutes);
    result.frames = framesKept;
    return result;
}

bool CGifExporter::AddFrameInUpdate(const std::vector<std::uint32_t>& colors,
                                    std::vector<std::uint32_t>& counts, std::int64_t cutoff,
                                    std::int32_t rate, std::uint16_t frameDelay,
                                    std::uint16_t skipMinutes) {
    framesKept = 0;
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
    if (changedOnly) {
        return AddChangedFrameInUpdate(source, animation.get(), length, cutoff, rate, frameDelay,
                                       skipMinutes, stop);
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
    return Committed(walked, rewriter, *rewritten);
}

bool CGifExporter::AddChangedFrameInUpdate(FrameSource& source, std::FILE* animation,
                                           std::int64_t length, std::int64_t cutoff,
                                           std::int32_t rate, std::uint16_t frameDelay,
                                           std::uint16_t skipMinutes, ReadStop& stop) {
    const std::unique_ptr<FileReplacement> rewritten = files.ReplaceFile(exportName);
    if (!rewritten->Create()) {
        return false;
    }
    output.Attach(rewritten->File(), 0);
    // The animation less its last byte, the trailer, as the frame export cuts it.
    std::vector<BlockReader::Part> parts;
    if (length > 0) {
        parts.push_back({animation, length - 1});
    }
    BlockReader input(std::move(parts), stop);
    FrameCompositor shown;
    AnimationRewriter rewriter(input, output, cutoff, rate, skipMinutes, shown, WholeImageWriter(),
                               animation, stop);
    bool walked = true;
    if (length == 0) {
        WriteAnimationHead(*source.header);
    } else {
        walked = rewriter.CopyHead() && rewriter.CopyFrames(true) && rewriter.CompletePicture();
    }
    std::uint8_t stamp[AnimationRewriter::StampSize] = {static_cast<std::uint8_t>(FrameIdLength)};
    std::copy(frameId.begin(), frameId.end(), stamp + 1);
    if (walked && rewriter.KeepFrame(stamp)) {
        rewriter.FrameControlAt(output.Position());
        walked = WriteFrameImage(source, stop, rewriter.LastFrameKept() ? &shown : nullptr);
    }
    walked = walked && rewriter.KeptAnyFrame();
    if (walked) {
        rewriter.Finish(frameDelay);
    }
    return Committed(walked, rewriter, *rewritten);
}

bool CGifExporter::Committed(bool walked, const AnimationRewriter& rewriter,
                             FileReplacement& rewritten) {
    const bool written = output.Detach();
    if (!walked || !written || !rewritten.Commit()) {
        return false;
    }
    framesKept = rewriter.KeptFrames();
    return true;
}
