#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// The stamp written before every animation frame: "Frame_ID: " and six one-byte fields of the
// capture's local modification time (year - 1900 modulo 256, then month, day, hour, minute and
// second each plus 100).
inline constexpr std::size_t FrameIdLength = 16;

// Builds the stamp from a broken-down local time as std::localtime or localtime_r give it.
std::string BuildFrameId(const std::tm& localTime);

// The time the six fields of a stamp stand for, in seconds since 1970-01-01 00:00:00 UTC:
// year = byte + 1900, every other field = byte - 100, read as local time with the system
// deciding on daylight saving time. `frameId` holds at least FrameIdLength bytes.
std::int64_t FrameIdTime(std::string_view frameId);

// Reads stamps back as FrameIdTime does, to the second, for the many frames of one animation:
// the C library's mktime looks at the time zone's file again for every call, where this looks
// the zone's rules up once, when made, and converts with them. Stamps out of the fields'
// ranges, and those within a day of a change of the zone's offset, go to mktime itself.
class FrameTimeReader {
public:
    FrameTimeReader();
    std::int64_t Time(std::string_view frameId);

private:
    long offset = 0; // seconds east of UTC at the stamp read last
};
