#include "PosixFileAccess.h"
#include "StepCommand.h"

#include "BenchCommand.h"
#include "ConversionSteps.h"
#include "ExportJob.h"
#include "GifExporter.h"

#include <cstdio>
#include <limits>

namespace {

struct StepSettings {
    std::string capture;
    std::optional<std::string> image;
    std::string animation;
    int imageDepth = AutoDetectDepthIndex;
    int animationDepth = AutoDetectDepthIndex;
    std::string imageComment;
    std::string animationComment;
    std::int64_t cutoff = 0;
    std::int32_t rate = 1;
    std::uint16_t pause = 0;
    std::uint16_t skip = 0;
    bool changedOnly = false;
};

bool InRange(const std::optional<long long>& value, long long low, long long high) {
    return value && *value >= low && *value <= high;
}

bool ParseSettings(const std::vector<std::string>& words, StepSettings& settings) {
    BenchArguments arguments;
    if (!arguments.Parse(words,
                         {"image", "animation", "image-depth", "animation-depth", "image-comment",
                          "animation-comment", "cutoff", "rate", "pause", "skip"},
                         {ChangedOnlyFlag}) ||
        arguments.Positional().size() != 1 || !arguments.Option("animation")) {
        return false;
    }
    const auto imageDepth = arguments.Number("image-depth", AutoDetectDepthIndex);
    const auto animationDepth = arguments.Number("animation-depth", AutoDetectDepthIndex);
    const auto cutoff = arguments.Number("cutoff", std::numeric_limits<long long>::min());
    const auto rate = arguments.Number("rate", 0);
    const auto pause = arguments.Number("pause", -1);
    const auto skip = arguments.Number("skip", -1);
    if (!InRange(imageDepth, -1, 7) || !InRange(animationDepth, -1, 7) ||
        !InRange(cutoff, std::numeric_limits<long long>::min() + 1,
                 std::numeric_limits<long long>::max()) ||
        !InRange(rate, 1, std::numeric_limits<std::int32_t>::max()) || !InRange(pause, 0, 65535) ||
        !InRange(skip, 0, 65535)) {
        return false;
    }
    settings.capture = arguments.Positional()[0];
    settings.image = arguments.Option("image");
    settings.animation = *arguments.Option("animation");
    settings.imageDepth = static_cast<int>(*imageDepth);
    settings.animationDepth = static_cast<int>(*animationDepth);
    settings.imageComment = arguments.Option("image-comment").value_or("");
    settings.animationComment = arguments.Option("animation-comment").value_or("");
    settings.cutoff = *cutoff;
    settings.rate = static_cast<std::int32_t>(*rate);
    settings.pause = static_cast<std::uint16_t>(*pause);
    settings.skip = static_cast<std::uint16_t>(*skip);
    settings.changedOnly = arguments.Flag(ChangedOnlyFlag);
    return true;
}

} // namespace

int RunStep(const std::vector<std::string>& words) {
    StepSettings settings;
    if (!ParseSettings(words, settings)) {
        return BenchUsage;
    }
    ColorCensus census;
    std::string rejection;
    if (TakeCensus(settings.capture, census, rejection) < 0) {
        std::fprintf(stderr, "%s\n",
                     rejection.empty() ? "cannot open the capture" : rejection.c_str());
        return BenchFailure;
    }
    std::vector<std::uint32_t> frameCounts = census.counts;
    const std::optional<FileState> state = ReadFileState(settings.capture);
    if (!state) {
        return BenchFailure;
    }
    // One exporter for the update, set up between the steps as the export routine does.
    PosixFileAccess files;
    CGifExporter exporter(files);
    exporter.captureFile = settings.capture;
    exporter.captureFileSize = state->size;
    exporter.frameId = FrameIdOf(state->modified);
    bool ok = true;
    if (settings.image) {
        exporter.exportName = *settings.image;
        exporter.comment = settings.imageComment;
        exporter.colorDepth = ColorDepth(settings.imageDepth, census.colors.size());
        ok = exporter.ExportImage(census.colors, census.counts);
    }
    exporter.exportName = settings.animation;
    exporter.comment = settings.animationComment;
    exporter.colorDepth = ColorDepth(settings.animationDepth, census.colors.size());
    exporter.changedOnly = settings.changedOnly;
    const CGifExporter::FrameAndUpdate animation = exporter.AddFrameAndUpdate(
        census.colors, frameCounts, settings.cutoff, settings.rate, settings.pause, settings.skip);
    return ok && animation.frameAdded && animation.updated ? BenchSuccess : BenchFailure;
}
