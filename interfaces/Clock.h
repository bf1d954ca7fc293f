#pragma once

#include <cstdint>
#include <ctime>

// The time the export routine polls with. The system's own is the posix clock; tests put in
// one that sleeps no real time.
class Clock {
public:
    virtual ~Clock() = default;

    virtual void Sleep(int milliseconds) = 0;
    // Seconds since the epoch.
    virtual std::int64_t Now() = 0;
    // A time that only moves forward, whatever is done to the calendar clock: for waits.
    virtual std::int64_t SteadyMilliseconds() = 0;
    // `time` broken down in local time, as localtime_r gives it.
    virtual std::tm LocalTime(std::int64_t time) = 0;
};
