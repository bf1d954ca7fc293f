#include "PosixClock.h"

#include <chrono>
#include <thread>

void PosixClock::Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::int64_t PosixClock::Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::int64_t PosixClock::SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::tm PosixClock::LocalTime(std::int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}
