/*
 * Runs single conversion steps on files named on the command line and turns their outcome into an
 * exit code. The image and frame commands share one path: census, depth, file state, exporter
 * set-up, then one export call that gets the colours and counts of that census. The update command
 * takes no capture; it sets the exporter's name and switch and passes its checked numbers straight
 * to the update. The exporter is configured through its fields, so they must be filled in before
 * the call that uses them.
 */
#include "ImageCommands.h"

#include "BenchCommand.h"
#include "ConversionSteps.h"
#include "GifExporter.h"
#include "PosixFileAccess.h"

#include <cstdio>
#include <limits>

namespace {

enum class Export { Image, Frame };

// Census, then one export of the capture as the export routine sets the exporter up.
int CensusThenExport(const std::vector<std::string>& words, Export kind) {
    BenchArguments arguments;
    // Only the frame command accepts the switch; given to the image command it makes Parse fail,
    // which ends as a usage error.
    const std::vector<std::string> flags = kind == Export::Frame
                                               ? std::vector<std::string>{ChangedOnlyFlag}
                                               : std::vector<std::string>{};
    if (!arguments.Parse(words, {"depth", "comment"}, flags) ||
        arguments.Positional().size() != 2 || !arguments.Option("depth")) {
        return BenchUsage;
    }
    const std::string& capture = arguments.Positional()[0];
    ColorCensus census;
    std::string rejection;
    if (TakeCensus(capture, census, rejection) < 0) {
        std::fprintf(stderr, "%s\n",
                     rejection.empty() ? "cannot open the capture" : rejection.c_str());
        return BenchFailure;
    }
    // The auto rule needs the number of colours found, so the depth can only be judged after the
    // census. A wrong text such as "9" therefore ends as a usage error only once the capture has
    // been read.
    const std::optional<int> depth =
        DepthFromText(*arguments.Option("depth"), census.colors.size());
    const std::optional<FileState> state = ReadFileState(capture);
    if (!depth) {
        return BenchUsage;
    }
    if (!state) {
        return BenchFailure;
    }
    PosixFileAccess files;
    CGifExporter exporter(files);
    exporter.captureFile = capture;
    exporter.exportName = arguments.Positional()[1];
    exporter.colorDepth = *depth;
    // An absent comment and an empty one reach the exporter alike.
    exporter.comment = arguments.Option("comment").value_or("");
    exporter.captureFileSize = state->size;
    exporter.frameId = FrameIdOf(state->modified);
    exporter.changedOnly = arguments.Flag(ChangedOnlyFlag);
    const bool ok = kind == Export::Image ? exporter.ExportImage(census.colors, census.counts)
                                          : exporter.AddFrame(census.colors, census.counts);
    return ok ? BenchSuccess : BenchFailure;
}

// An empty value counts as out of range, so text that is not a number fails the same test as a
// number beyond the limits. After a true result the value may be dereferenced.
bool InRange(const std::optional<long long>& value, long long low, long long high) {
    return value && *value >= low && *value <= high;
}

} // namespace

int RunCensus(const std::vector<std::string>& words) {
    BenchArguments arguments;
    if (!arguments.Parse(words, {}) || arguments.Positional().size() != 1) {
        return BenchUsage;
    }
    ColorCensus census;
    std::string rejection;
    const int count = TakeCensus(arguments.Positional()[0], census, rejection);
    // A file that cannot be opened and a rejected one both count -1; the empty message tells them
    // apart. A rejection is a census result like a count, so it goes to standard output and the
    // command still succeeds.
    if (count < 0 && rejection.empty()) {
        std::fprintf(stderr, "cannot open %s\n", arguments.Positional()[0].c_str());
        return BenchFailure;
    }
    if (count < 0) {
        std::printf("-1 %s\n", rejection.c_str());
    } else {
        std::printf("%d\n", count);
    }
    return BenchSuccess;
}

int RunImage(const std::vector<std::string>& words) {
    return CensusThenExport(words, Export::Image);
}

int RunFrame(const std::vector<std::string>& words) {
    return CensusThenExport(words, Export::Frame);
}

int RunUpdate(const std::vector<std::string>& words) {
    BenchArguments arguments;
    const bool parsed =
        arguments.Parse(words, {"cutoff", "rate", "pause", "skip"}, {ChangedOnlyFlag});
    // These options have no real default: each fallback lies one below the lowest value accepted
    // further down, for example -1 for a pause that starts at 0. A missing option thus fails its
    // range check and ends as a usage error.
    const auto cutoff = arguments.Number("cutoff", std::numeric_limits<long long>::min());
    const auto rate = arguments.Number("rate", 0);
    const auto pause = arguments.Number("pause", -1);
    const auto skip = arguments.Number("skip", -1);
    if (!parsed || arguments.Positional().size() != 1 ||
        !InRange(cutoff, std::numeric_limits<long long>::min() + 1,
                 std::numeric_limits<long long>::max()) ||
        !InRange(rate, 1, std::numeric_limits<std::int32_t>::max()) || !InRange(pause, 0, 65535) ||
        !InRange(skip, 0, 65535)) {
        return BenchUsage;
    }
    PosixFileAccess files;
    CGifExporter exporter(files);
    exporter.exportName = arguments.Positional()[0];
    exporter.changedOnly = arguments.Flag(ChangedOnlyFlag);
    // The range checks above keep these casts from changing a value: 65535 is the largest number
    // that 16 unsigned bits hold.
    const bool ok = exporter.UpdateAnimation(*cutoff, static_cast<std::int32_t>(*rate),
                                             static_cast<std::uint16_t>(*pause),
                                             static_cast<std::uint16_t>(*skip));
    return ok ? BenchSuccess : BenchFailure;
}
