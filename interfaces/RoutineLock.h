#pragma once

#include <cstdint>
#include <string>

// Held while an export routine runs, so that a user runs one routine at a time whichever copy
// of the program runs it (the dialog, the headless mode, the bench's watch): two routines would
// publish through the same temporary name on one server and mix their files.
class RoutineLock {
public:
    virtual ~RoutineLock() = default;

    // Takes the lock for the routine about to run; false when another copy holds it, `holder`
    // then being that copy's process id. A lock that cannot be had at all (no private folder
    // for it) does not keep the routine from running.
    virtual bool Acquire(std::int64_t& holder) = 0;
    // Gives up what one Acquire took, when its routine has ended; the lock goes when every
    // Acquire of the process has been released.
    virtual void Release() = 0;

    // What the second copy is told.
    static std::string AlreadyRunningMessage(std::int64_t holder) {
        return "The export routine is already running in another copy of Vellicor (process " +
               std::to_string(holder) + ").";
    }
};
