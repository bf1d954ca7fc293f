#pragma once

#include "SessionDesktop.h"

#include <cstdint>
#include <string>
#include <string_view>

class Clock;
class Desktop;
class FileAccess;
class StatusLog;
struct ExportJob;

inline constexpr std::string_view WaitingLine = "Waiting for update of screen capture file...\r\n";
inline constexpr std::string_view WindowNotFoundLine =
    "ERROR: Specified window could not be found [handle outdated or invalid].\r\n";
// Said at the due minute when the routine has no desktop to copy.
inline constexpr const char* NoDisplayReason = "there is no display";

// "Screen capture failed: <reason>.\r\n": an own capture that wrote no file.
std::string ScreenCaptureFailedLine(std::string_view reason);

// The run `job` as its desktop serves it: stopped by the job's stop request, a screen copy
// not had reported as the reason of the own capture's failure line, and a notice during the
// copy put in the status log before the waiting line and handed to the job's update outcomes.
// `job` must outlive the desktop.
DesktopRun DesktopRunOf(ExportJob& job);

// The export routine's own screen capture: at every minute of the hour divisible by the job's
// capture interval it writes the capture file itself, optionally after a beep and with the
// chosen window brought up. The routine learns of a new capture only through its change
// detection. A capture that writes no file says why in place of the waiting line, which
// follows it again, and counts as a failed update.
class OwnCapture {
public:
    static constexpr int BeepFrequency = 800;   // Hz
    static constexpr int BeepDuration = 500;    // ms
    static constexpr int PauseAfterBeep = 2500; // ms

    // Without a `desktop` every due capture fails for want of a display.
    OwnCapture(ExportJob& job, Clock& clock, FileAccess& files, Desktop* desktop,
               StatusLog& statusLog)
        : job(job), clock(clock), files(files), desktop(desktop), statusLog(statusLog) {}

    // At the start of a run: the current minute counts as captured, so that a run started in
    // a due minute waits for the next one.
    void Start();
    // The poll cycle's step; `captureNow` captures whether or not a minute is due.
    void Step(bool captureNow = false);

private:
    void CaptureWithWindowShown();
    void Capture();
    void ReportFailure(std::string_view reason);

    ExportJob& job;
    Clock& clock;
    FileAccess& files;
    Desktop* desktop;
    StatusLog& statusLog;
    // The last due minute, counted from the epoch: a minute of the hour alone would make an
    // interval of 60 capture once per run, as minute 0 of the next hour looks like the last.
    std::int64_t lastCaptureMinute = -1;
};
