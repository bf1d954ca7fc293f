#pragma once

#include "StatusLogFile.h"

// The program's start and end in the status log kept on disk, with its version: "Vellicor
// for Korvane 1.6.1 started." when made, "... ended." when destroyed, so that the file tells
// one run of the program from the next.
class ProgramLogLines {
public:
    ProgramLogLines();
    ~ProgramLogLines();
    ProgramLogLines(const ProgramLogLines&) = delete;
    ProgramLogLines& operator=(const ProgramLogLines&) = delete;

private:
    StatusLogFile file;
};
