/*
 * Drives the export routine on the calling thread by hooking the fake clock's sleep. Each 500 ms
 * sleep counts as one poll pause and fires the event set under that number, while log cues fire
 * from inside the routine's own writes to the log. Both therefore interrupt the routine mid-run
 * and can change the job it works on.
 */
#include "RoutineHarness.h"

#include "ExportRoutine.h"

namespace {

constexpr std::int64_t Start = 1078322400; // 2004-03-03 14:00:00 UTC
constexpr int PollPause = 500;             // ms, the routine's own
constexpr int PauseLimit = 100000;

} // namespace

void CuedLog::SetText(const std::string& text) {
    MemoryTextControl::SetText(text);
    for (Cue& cue : cues) {
        if (cue.action && text.size() >= cue.line.size() &&
            text.compare(text.size() - cue.line.size(), cue.line.size(), cue.line) == 0) {
            const auto action = std::move(cue.action);
            // Cleared before the call, so an action that writes to the log cannot fire twice;
            // adding cues from an action could invalidate this loop.
            cue.action = nullptr;
            action();
        }
    }
}

RoutineHarness::RoutineHarness() : clock(Start) {
    job.statusLog = &log;
    job.rate = 1;
    job.span = 60;
    job.frameDelay = 300;
}

// Takes the pause's only event slot, replacing an event set earlier for that number.
void RoutineHarness::StopAfterPause(int pause) {
    AfterPause(pause, [this] { job.routineState = RoutineStopRequested; });
}

bool RoutineHarness::Run() {
    clock.onSleep = [this] {
        // What the fake clock records would otherwise grow with every pause.
        const int slept = clock.sleeps.back();
        clock.sleeps.clear();
        clock.priorities.clear();
        if (slept != PollPause) {
            return;
        }
        ++pauses;
        if (const auto event = events.find(pauses); event != events.end()) {
            event->second();
        }
        // Ends a script that never stops: pause 100001 requests the stop, and Run then returns
        // false.
        if (pauses > PauseLimit) {
            job.routineState = RoutineStopRequested;
        }
    };
    // Read once, as Start reads it, unless the test has given the lines itself.
    if (job.uploadList.empty()) {
        job.uploadList = UploadListLines(uploadList);
    }
    job.routineState = RoutineStarting;
    const int exitCode = ExportRoutine(&job, {clock, clock, clock, internet, nullptr});
    return exitCode == 0 && job.routineState == RoutineIdle && pauses <= PauseLimit;
}

// "a\r\nb" gives "a\r\n" and "b"; a final "\r\n" adds no empty line.
std::vector<std::string> LogLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t begin = 0; begin < text.size();) {
        const auto end = text.find("\r\n", begin);
        if (end == std::string::npos) {
            lines.push_back(text.substr(begin));
            break;
        }
        lines.push_back(text.substr(begin, end - begin + 2));
        begin = end + 2;
    }
    return lines;
}
