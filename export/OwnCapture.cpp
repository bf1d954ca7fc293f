#include "OwnCapture.h"

#include "Clock.h"
#include "ExportJob.h"
#include "ScreenCapture.h"
#include "StatusLog.h"

namespace {

// Minutes since the epoch: tells one minute from the same minute of another hour.
std::int64_t MinuteStamp(std::int64_t time) {
    return time / 60;
}

} // namespace

DesktopRun DesktopRunOf(const ExportJob& job) {
    return {[&job] { return job.routineState.load() == RoutineStopRequested; },
            [&job](std::string_view line) {
                if (job.statusLog == nullptr) {
                    return;
                }
                StatusLog log(*job.statusLog);
                log.ReplaceLastLine(std::string(line));
                log.Append(std::string(WaitingLine));
            }};
}

void OwnCapture::Start() {
    lastCaptureMinute = MinuteStamp(clock.Now());
}

void OwnCapture::Step() {
    // The time is read once, before the beep and the capture take their seconds.
    const std::int64_t now = clock.Now();
    const int minuteOfHour = clock.LocalTime(now).tm_min;
    if (job.captureInterval < 1 || minuteOfHour % job.captureInterval != 0 ||
        MinuteStamp(now) == lastCaptureMinute) {
        return;
    }
    if (job.beepBeforeCapture == 1) {
        desktop.Beep(BeepFrequency, BeepDuration);
        clock.Sleep(BeepDuration);
        clock.Sleep(PauseAfterBeep);
    }
    if (job.activateBeforeCapture == 1) {
        CaptureWithWindowShown();
    } else {
        CaptureScreenToFile(desktop, files, job.captureFile);
    }
    lastCaptureMinute = MinuteStamp(now);
}

void OwnCapture::CaptureWithWindowShown() {
    // Minimising first doubles as the check that the window still exists.
    if (!HideTargetWindow(desktop, job.targetWindow)) {
        statusLog.ReplaceLastLine(std::string(WindowNotFoundLine));
        statusLog.Append(std::string(WaitingLine));
        return;
    }
    ShowTargetWindow(desktop, job.targetWindow);
    CaptureScreenToFile(desktop, files, job.captureFile);
    HideTargetWindow(desktop, job.targetWindow);
}
