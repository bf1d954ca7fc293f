#pragma once

#include "ThreadPriorityControl.h"

// Thread priorities as per-thread nice values (Linux): below normal is one step above the
// thread's nice value at its first priority change, and a system that refuses to give it back
// (an unprivileged process may not lower its nice value) leaves it there.
class PosixThreadPriorityControl final : public ThreadPriorityControl {
public:
    void SetThreadPriority(ThreadPriority priority) override;
};
