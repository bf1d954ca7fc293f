#include "WatchCommand.h"

#include "BenchCommand.h"
#include "ExportJob.h"
#include "PosixRoutineLock.h"
#include "RunPlatform.h"
#include "SessionPlatform.h"
#include "SystemSession.h"
#include "TextControl.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

namespace {

constexpr const char* AbortedLine = "Export routine aborted by user.\r\n";
constexpr auto StopPatience = std::chrono::minutes(5);

// The status log as a terminal sees it: every line the log gains is printed as it comes, with
// the seconds since the start of the run.
class PrintingLog : public TextControl {
public:
    std::string GetText() const override {
        std::lock_guard lock(mutex);
        return text;
    }
    void SetText(const std::string& newText) override {
        std::lock_guard lock(mutex);
        const bool grew = newText.size() > text.size();
        text = newText;
        if (grew) {
            PrintLastLine();
        }
        changed.notify_all();
    }
    void SetSelection(int, int) override {}
    void ScrollCaretIntoView() override {}

    // Waits until the log ends with `line`; false after `patience`.
    bool WaitForLastLine(const std::string& line, std::chrono::seconds patience) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, patience, [&] {
            return text.size() >= line.size() &&
                   text.compare(text.size() - line.size(), line.size(), line) == 0;
        });
    }

private:
    void PrintLastLine() const {
        std::size_t end = text.size();
        if (end >= 2 && text.compare(end - 2, 2, "\r\n") == 0) {
            end -= 2;
        }
        const auto feed = text.rfind("\r\n", end == 0 ? 0 : end - 1);
        const std::size_t begin = feed == std::string::npos || feed >= end ? 0 : feed + 2;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%9.3f %s\n", seconds, text.substr(begin, end - begin).c_str());
        std::fflush(stdout);
    }

    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::string text;
};

// The upload list as a file of one path a line.
class FileListControl : public TextControl {
public:
    explicit FileListControl(std::string path) : path(std::move(path)) {}

    std::string GetText() const override {
        std::ifstream in(path, std::ios::binary);
        std::string text;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            text += line + "\r\n";
        }
        return text;
    }
    void SetText(const std::string&) override {}
    void SetSelection(int, int) override {}
    void ScrollCaretIntoView() override {}

private:
    std::string path;
};

std::string FirstLineOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

// Takes the valueless switches out of `words`, giving the names of those that were there.
std::vector<std::string> TakeFlags(std::vector<std::string>& words,
                                   const std::vector<std::string>& flags) {
    std::vector<std::string> found;
    for (const std::string& flag : flags) {
        const auto at = std::find(words.begin(), words.end(), "--" + flag);
        if (at != words.end()) {
            found.push_back(flag);
            words.erase(at);
        }
    }
    return found;
}

bool Has(const std::vector<std::string>& flags, const char* flag) {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// The settings of the run, as Start would copy them from the dialog; false on a bad number.
bool FillJob(const BenchArguments& arguments, const std::vector<std::string>& flags,
             ExportJob& job) {
    job.captureFile = *arguments.Option("capture");
    job.imageFile = arguments.Option("image").value_or("");
    job.animationFile = arguments.Option("animation").value_or("");
    job.imageComment = arguments.Option("image-comment").value_or("");
    job.animationComment = arguments.Option("animation-comment").value_or("");
    job.remoteLocation = arguments.Option("remote").value_or("");
    job.ftpLogin = arguments.Option("login").value_or("");
    if (const auto passwordFile = arguments.Option("password-file")) {
        job.ftpPassword = FirstLineOf(*passwordFile);
    }
    job.passiveMode = Has(flags, "passive");
    job.uploadViaTempFile = Has(flags, "temp");
    job.beepBeforeCapture = Has(flags, "beep");
    job.changedPartOnly = Has(flags, "changed-only");
    job.publishWebPage = Has(flags, "web-page");
    const struct {
        const char* name;
        long long fallback;
        std::int32_t& field;
    } numbers[] = {
        {"image-depth", AutoDetectDepthIndex, job.imageDepth},
        {"animation-depth", AutoDetectDepthIndex, job.animationDepth},
        {"rate", 1, job.rate},
        {"span", 60, job.span},
        {"pause", 100, job.frameDelay},
        {"skip", 0, job.skipMinutes},
        {"capture-interval", 0, job.captureInterval},
    };
    for (const auto& number : numbers) {
        const auto value = arguments.Number(number.name, number.fallback);
        if (!value) {
            return false;
        }
        number.field = static_cast<std::int32_t>(*value);
    }
    job.captureEnabled = job.captureInterval > 0;
    return true;
}

} // namespace

int RunWatch(const std::vector<std::string>& words) {
    std::vector<std::string> rest = words;
    const auto flags = TakeFlags(rest, {"passive", "temp", "beep", "changed-only", "web-page"});
    BenchArguments arguments;
    if (!arguments.Parse(rest, {"capture", "image", "animation", "image-depth", "animation-depth",
                                "image-comment", "animation-comment", "rate", "span", "pause",
                                "skip", "remote", "login", "password-file", "upload-list",
                                "capture-interval", "seconds"}) ||
        !arguments.Positional().empty() || !arguments.Option("capture") ||
        !arguments.Option("seconds")) {
        return BenchUsage;
    }
    const auto seconds = arguments.Number("seconds", 0);
    if (!seconds || *seconds < 0) {
        return BenchUsage;
    }

    PrintingLog statusLog;
    FileListControl uploadList(arguments.Option("upload-list").value_or(""));
    ExportJob job;
    if (!FillJob(arguments, flags, job)) {
        return BenchUsage;
    }
    job.statusLog = &statusLog;
    job.uploadList = UploadListLines(uploadList);
    job.routineState = RoutineStarting;
    PosixRoutineLock routineLock;
    if (std::int64_t holder = 0; !routineLock.Acquire(holder)) {
        std::fprintf(stderr, "%s\n", RoutineLock::AlreadyRunningMessage(holder).c_str());
        return BenchFailure;
    }

    const SessionEventSupport desktopEvents;
    std::thread worker([&job] {
        SystemSession session;
        const RunPlatform platform(job, session);
        if (job.captureEnabled == 1 && platform.CaptureDesktop() == nullptr) {
            std::fprintf(stderr, "no desktop: the own capture does nothing\n");
        }
        ExportRoutine(&job, platform.Platform());
    });
    std::this_thread::sleep_for(std::chrono::seconds(*seconds));
    job.routineState = RoutineStopRequested;
    const bool stopped = statusLog.WaitForLastLine(AbortedLine, std::chrono::seconds(StopPatience));
    if (!stopped) {
        // The worker still uses the job on this stack: end the process under it.
        std::fprintf(stderr, "the export routine did not stop\n");
        std::fflush(stdout);
        std::_Exit(BenchFailure);
    }
    worker.join();
    return BenchSuccess;
}
