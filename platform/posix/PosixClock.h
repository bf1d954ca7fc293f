#pragma once

#include "Clock.h"

// The clock of a POSIX system.
class PosixClock final : public Clock {
public:
    void Sleep(int milliseconds) override;
    std::int64_t Now() override;
    std::int64_t SteadyMilliseconds() override;
    std::tm LocalTime(std::int64_t time) override;
};
