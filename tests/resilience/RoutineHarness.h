#pragma once

#include "ExportJob.h"
#include "FakeClock.h"
#include "FakeInternet.h"
#include "MemoryTextControl.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// A status log in memory that gives the test a say the moment a line appears: there the
// routine is between two of its steps.
class CuedLog : public MemoryTextControl {
public:
    void SetText(const std::string& text) override;
    // Runs `action` once, when the log first ends with `line`.
    void When(std::string line, std::function<void()> action) {
        cues.push_back({std::move(line), std::move(action)});
    }

private:
    struct Cue {
        std::string line;
        std::function<void()> action;
    };
    std::vector<Cue> cues;
};

// The export routine with the fake clock and an in-memory FTP server, on this thread: scripted
// events happen after numbered poll pauses, each pause taking no real time.
class RoutineHarness {
public:
    RoutineHarness();

    void AfterPause(int pause, std::function<void()> event) { events[pause] = std::move(event); }
    void StopAfterPause(int pause);
    // Runs the routine until it stops; false when it did not end as it should.
    bool Run();

    ExportJob job;
    CuedLog log;
    MemoryTextControl uploadList;
    FakeClock clock;
    FakeInternet internet;
    int pauses = 0;

private:
    std::map<int, std::function<void()>> events;
};

// The log's lines, each with its "\r\n".
std::vector<std::string> LogLines(const std::string& text);
