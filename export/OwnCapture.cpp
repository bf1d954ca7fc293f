#include "OwnCapture.h"

#include "Clock.h"
#include "ExportJob.h"
#include "ScreenCapture.h"
#include "StatusLog.h"
#include "UpdateOutcomeSink.h"

#include <cctype>
#include <utility>

namespace {

// Minutes since the epoch: tells one minute from the same minute of another hour.
std::int64_t MinuteStamp(std::int64_t time) {
    return time / 60;
}

// The status log of the own capture under way on this thread: a notice of the desktop during
// the screen copy goes there, between the lines the capture itself writes.
thread_local StatusLog* captureLog = nullptr;

class CaptureLogScope {
public:
    explicit CaptureLogScope(StatusLog& log) : previous(std::exchange(captureLog, &log)) {}
    ~CaptureLogScope() { captureLog = previous; }
    CaptureLogScope(const CaptureLogScope&) = delete;
    CaptureLogScope& operator=(const CaptureLogScope&) = delete;

private:
    StatusLog* previous;
};

// "Waiting for ... on the screen.\r\n" as a notification's sentence.
std::string SentenceOf(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return std::string(line);
}

// A line of the desktop's, "The desktop refused ...\r\n", as the reason of a failure line.
std::string ReasonOf(std::string_view line) {
    std::string reason(line);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == '.' || reason.back() == ' ')) {
        reason.pop_back();
    }
    // A sentence's capital goes, an abbreviation's stays.
    if (reason.size() > 1 && std::isupper(static_cast<unsigned char>(reason[0])) &&
        std::islower(static_cast<unsigned char>(reason[1]))) {
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    }
    return reason;
}

} // namespace

std::string ScreenCaptureFailedLine(std::string_view reason) {
    return "Screen capture failed: " + std::string(reason) + ".\r\n";
}

DesktopRun DesktopRunOf(ExportJob& job) {
    return {[&job] { return job.routineState.load() == RoutineStopRequested; },
            [&job](std::string_view line) { job.screenCopyFailure = ReasonOf(line); },
            [&job](std::string_view line) {
                if (captureLog) {
                    captureLog->ReplaceLastLine(std::string(line));
                    captureLog->Append(std::string(WaitingLine));
                }
                if (job.updateOutcomes) {
                    job.updateOutcomes->CaptureAwaitsUser(SentenceOf(line));
                }
            }};
}

void OwnCapture::Start() {
    lastCaptureMinute = MinuteStamp(clock.Now());
}

void OwnCapture::Step(bool captureNow) {
    // The time is read once, before the beep and the capture take their seconds.
    const std::int64_t now = clock.Now();
    const int minuteOfHour = clock.LocalTime(now).tm_min;
    if (!captureNow && (job.captureInterval < 1 || minuteOfHour % job.captureInterval != 0 ||
                        MinuteStamp(now) == lastCaptureMinute)) {
        return;
    }
    lastCaptureMinute = MinuteStamp(now);
    if (!desktop) {
        ReportFailure(NoDisplayReason);
        return;
    }
    if (job.beepBeforeCapture == 1) {
        desktop->Beep(BeepFrequency, BeepDuration);
        clock.Sleep(BeepDuration);
        clock.Sleep(PauseAfterBeep);
    }
    if (job.activateBeforeCapture == 1) {
        CaptureWithWindowShown();
    } else {
        Capture();
    }
}

void OwnCapture::CaptureWithWindowShown() {
    // Minimising first doubles as the check that the window still exists.
    if (!HideTargetWindow(*desktop, job.targetWindow)) {
        statusLog.ReplaceLastLine(std::string(WindowNotFoundLine));
        statusLog.Append(std::string(WaitingLine));
        return;
    }
    ShowTargetWindow(*desktop, job.targetWindow);
    Capture();
    HideTargetWindow(*desktop, job.targetWindow);
}

void OwnCapture::Capture() {
    job.screenCopyFailure.clear();
    std::string failure;
    {
        const CaptureLogScope logScope(statusLog);
        CaptureScreenToFile(*desktop, files, job.captureFile, &failure);
    }
    // A screen copy cut short by a stop is no failure: the abort line follows.
    if (failure.empty() || job.routineState.load() == RoutineStopRequested) {
        return;
    }
    // The desktop's own reason says more than that the screen was not read.
    ReportFailure(failure == ScreenNotReadReason && !job.screenCopyFailure.empty()
                      ? job.screenCopyFailure
                      : failure);
}

void OwnCapture::ReportFailure(std::string_view reason) {
    statusLog.ReplaceLastLine(ScreenCaptureFailedLine(reason));
    statusLog.Append(std::string(WaitingLine));
    if (job.updateOutcomes) {
        job.updateOutcomes->UpdateFailed(clock.Now());
    }
}
