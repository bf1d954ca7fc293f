#pragma once

enum class ThreadPriority { BelowNormal, Normal };

// The priority of the export routine's thread: below normal while it waits for a capture.
class ThreadPriorityControl {
public:
    virtual ~ThreadPriorityControl() = default;

    // Of the calling thread; best effort.
    virtual void SetThreadPriority(ThreadPriority priority) = 0;
};
