#pragma once

#include "RoutineLock.h"

#include <mutex>
#include <string>

// The routine's lock as a record lock on `vellicor-routine.lock` in the user's runtime folder:
// the kernel lets go of it when the process ends however it ends, and names the process that
// holds it. Within the process it is counted: a run that starts while the last one's thread is
// still letting go keeps it, whichever thread releases first.
class PosixRoutineLock final : public RoutineLock {
public:
    // In `folder`; the user's runtime folder when empty.
    explicit PosixRoutineLock(std::string folder = {});
    ~PosixRoutineLock() override;
    PosixRoutineLock(const PosixRoutineLock&) = delete;
    PosixRoutineLock& operator=(const PosixRoutineLock&) = delete;

    bool Acquire(std::int64_t& holder) override;
    void Release() override;

private:
    std::string path;
    std::mutex mutex;
    int descriptor = -1;
    int holds = 0; // Acquires not yet released, while the descriptor holds the lock
};
