#pragma once

#include "StatusLogFile.h"

// The program's start and end in the status log kept on disk, with its version: "Vellicor
// for Korvane 1.6.1 started." when made, "... ended." at Ended or when destroyed, so that the
// file tells one run of the program from the next.
class ProgramLogLines {
public:
    ProgramLogLines();
    ~ProgramLogLines();
    // The end, said once; for an end that leaves without destroying what it made.
    void Ended();
    ProgramLogLines(const ProgramLogLines&) = delete;
    ProgramLogLines& operator=(const ProgramLogLines&) = delete;

private:
    StatusLogFile file;
    bool ended = false;
};
