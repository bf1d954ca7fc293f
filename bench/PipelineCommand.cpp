/*
 * Repeats the whole conversion of one capture and prints how long its steps took. A round runs
 * census, image export, frame export and animation update in that order: the exports need the
 * colours and counts of the census, and the update works under the export name set for the frame.
 * The four timers outlive the rounds and gather one time from each. A failed census or file state
 * ends the run at once without any times, while a failed export or update is remembered and only
 * changes the exit code at the end.
 */
#include "PipelineCommand.h"

#include "BenchCommand.h"
#include "ConversionSteps.h"
#include "ExportJob.h"
#include "GifExporter.h"
#include "PosixFileAccess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

// The numeric defaults double as the fallbacks in ParseSettings, so an option left out keeps its
// value from here. The three paths have no default and must be given.
struct PipelineSettings {
    std::string capture;
    std::string image;
    std::string animation;
    // Both depths are settings for ColorDepth, from -1 to 7, and not bit counts like the image
    // command's depth option.
    int imageDepth = AutoDetectDepthIndex;
    int animationDepth = AutoDetectDepthIndex;
    long long span = 60;
    long long rate = 1;
    long long pause = 100;
    long long skip = 0;
    long long repeat = 10;
    bool changedOnly = false;
};

// Milliseconds of each run of one step.
class StepTimes {
public:
    explicit StepTimes(const char* name) : name(name) {}
    // Passes the step's own result through and records the time of a failed step too.
    template <typename Step> bool Time(Step step) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = step();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        runs.push_back(took.count());
        return ok;
    }
    // Needs at least one recorded run, since the median and the maximum index into the list; the
    // lower limit of 1 on the repeat count ensures it. Sorting in place loses the order of the
    // rounds.
    void Print() {
        std::sort(runs.begin(), runs.end());
        const std::size_t n = runs.size();
        // An even count takes the mean of the two middle values: for 1, 2, 4 and 9 ms it is (2 +
        // 4) / 2 = 3 ms.
        const double median = n % 2 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
        std::printf("%-7s median %8.2f ms   max %8.2f ms\n", name, median, runs.back());
    }

private:
    const char* name;
    std::vector<double> runs;
};

// On false the settings may be partly filled, as the paths are stored before the numbers are
// checked, so the caller must not use them.
bool ParseSettings(const std::vector<std::string>& words, PipelineSettings& settings) {
    BenchArguments arguments;
    if (!arguments.Parse(words,
                         {"image", "animation", "image-depth", "animation-depth", "span", "rate",
                          "pause", "skip", "repeat"},
                         {ChangedOnlyFlag}) ||
        arguments.Positional().size() != 1 || !arguments.Option("image") ||
        !arguments.Option("animation")) {
        return false;
    }
    settings.capture = arguments.Positional()[0];
    settings.image = *arguments.Option("image");
    settings.animation = *arguments.Option("animation");
    settings.changedOnly = arguments.Flag(ChangedOnlyFlag);
    const auto imageDepth = arguments.Number("image-depth", settings.imageDepth);
    const auto animationDepth = arguments.Number("animation-depth", settings.animationDepth);
    const auto span = arguments.Number("span", settings.span);
    const auto rate = arguments.Number("rate", settings.rate);
    const auto pause = arguments.Number("pause", settings.pause);
    const auto skip = arguments.Number("skip", settings.skip);
    const auto repeat = arguments.Number("repeat", settings.repeat);
    const auto within = [](const std::optional<long long>& v, long long low, long long high) {
        return v && *v >= low && *v <= high;
    };
    // Once this passes, every number is present and can be dereferenced, and pause and skip fit
    // the 16 bits they are later cast to.
    if (!within(imageDepth, -1, 7) || !within(animationDepth, -1, 7) || !within(span, 1, 1440) ||
        !within(rate, 1, 360) || !within(pause, 0, 65535) || !within(skip, 0, 360) ||
        !within(repeat, 1, 100000)) {
        return false;
    }
    settings.imageDepth = static_cast<int>(*imageDepth);
    settings.animationDepth = static_cast<int>(*animationDepth);
    settings.span = *span;
    settings.rate = *rate;
    settings.pause = *pause;
    settings.skip = *skip;
    settings.repeat = *repeat;
    return true;
}

// The peak covers the process since its start, so it speaks for all rounds together and not for a
// single step.
double PeakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // reported in KiB
}

} // namespace

int RunPipeline(const std::vector<std::string>& words) {
    PipelineSettings settings;
    if (!ParseSettings(words, settings)) {
        return BenchUsage;
    }
    StepTimes census("census"), image("image"), frame("frame"), update("update");
    bool allOk = true;
    for (long long run = 0; run < settings.repeat; ++run) {
        ColorCensus colors;
        std::string rejection;
        if (!census.Time([&] { return TakeCensus(settings.capture, colors, rejection) >= 0; })) {
            std::fprintf(stderr, "%s\n",
                         rejection.empty() ? "cannot open the capture" : rejection.c_str());
            return BenchFailure;
        }
        const std::optional<FileState> state = ReadFileState(settings.capture);
        if (!state) {
            return BenchFailure;
        }
        // The frame export gets its own copy, taken before the image export is handed the
        // original, so it starts from the census's counts whatever happens to those. Copying here
        // keeps the cost out of the timed steps.
        std::vector<std::uint32_t> frameCounts = colors.counts;
        PosixFileAccess files;
        CGifExporter exporter(files);
        exporter.captureFile = settings.capture;
        exporter.captureFileSize = state->size;
        exporter.frameId = FrameIdOf(state->modified);
        exporter.exportName = settings.image;
        exporter.colorDepth = ColorDepth(settings.imageDepth, colors.colors.size());
        // The step is called whatever allOk holds, so after a failure the later steps still run
        // and each timer gets one time per round.
        allOk &= image.Time([&] { return exporter.ExportImage(colors.colors, colors.counts); });
        // The same exporter goes on to the animation: capture, size and frame stamp stay, while
        // name, depth and the switch are replaced.
        exporter.exportName = settings.animation;
        exporter.colorDepth = ColorDepth(settings.animationDepth, colors.colors.size());
        exporter.changedOnly = settings.changedOnly;
        allOk &= frame.Time([&] { return exporter.AddFrame(colors.colors, frameCounts); });
        // The span is in minutes and the cutoff in seconds: the default 60 puts it 3600 seconds
        // before the capture's modification time. Counting from the file and not from the clock
        // gives every round the same cutoff while the capture stays unchanged.
        const std::int64_t cutoff = state->modified - settings.span * 60;
        allOk &= update.Time([&] {
            return exporter.UpdateAnimation(cutoff, static_cast<std::int32_t>(settings.rate),
                                            static_cast<std::uint16_t>(settings.pause),
                                            static_cast<std::uint16_t>(settings.skip));
        });
    }
    census.Print();
    image.Print();
    frame.Print();
    update.Print();
    std::printf("peak resident memory %.1f MiB\n", PeakResidentMiB());
    return allOk ? BenchSuccess : BenchFailure;
}
