#include "FrameId.h"

#include "CivilTime.h"

namespace {

constexpr std::string_view StampPrefix = "Frame_ID: ";
constexpr std::int64_t Day = 86400;

char FieldByte(int value) {
    return static_cast<char>(static_cast<unsigned char>(value & 0xFF));
}

int ByteAt(std::string_view frameId, std::size_t index) {
    return static_cast<unsigned char>(frameId[index]);
}

// The six fields of a stamp as a broken-down local time, daylight saving time left open.
std::tm StampFields(std::string_view frameId) {
    const std::size_t fields = StampPrefix.size();
    std::tm local{};
    local.tm_year = ByteAt(frameId, fields);
    local.tm_mon = ByteAt(frameId, fields + 1) - 100 - 1;
    local.tm_mday = ByteAt(frameId, fields + 2) - 100;
    local.tm_hour = ByteAt(frameId, fields + 3) - 100;
    local.tm_min = ByteAt(frameId, fields + 4) - 100;
    local.tm_sec = ByteAt(frameId, fields + 5) - 100;
    local.tm_isdst = -1;
    return local;
}

bool SameFields(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
           a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

std::tm Local(std::int64_t time) {
    const auto t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

} // namespace

std::string BuildFrameId(const std::tm& localTime) {
    std::string stamp(StampPrefix);
    stamp += FieldByte(localTime.tm_year);
    stamp += FieldByte(localTime.tm_mon + 1 + 100);
    stamp += FieldByte(localTime.tm_mday + 100);
    stamp += FieldByte(localTime.tm_hour + 100);
    stamp += FieldByte(localTime.tm_min + 100);
    stamp += FieldByte(localTime.tm_sec + 100);
    return stamp;
}

std::int64_t FrameIdTime(std::string_view frameId) {
    std::tm local = StampFields(frameId);
    return static_cast<std::int64_t>(std::mktime(&local));
}

FrameTimeReader::FrameTimeReader() {
    // mktime looks the zone's rules up afresh; the conversions below use them as they are.
    std::tm now = Local(static_cast<std::int64_t>(std::time(nullptr)));
    now.tm_isdst = -1;
    std::mktime(&now);
    offset = Local(static_cast<std::int64_t>(std::time(nullptr))).tm_gmtoff;
}

std::int64_t FrameTimeReader::Time(std::string_view frameId) {
    const std::tm fields = StampFields(frameId);
    const std::int64_t wallClock = WallClockSeconds(fields);
    // The offset of the frame before, then the one found at that guess.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::int64_t time = wallClock - offset;
        const std::tm local = Local(time);
        if (!SameFields(local, fields)) {
            offset = local.tm_gmtoff;
            continue;
        }
        // Unless the offset changes within a day either side, no other moment has this wall
        // clock time and none is skipped near it: the time is the one mktime gives.
        if (Local(time - Day).tm_gmtoff == local.tm_gmtoff &&
            Local(time + Day).tm_gmtoff == local.tm_gmtoff) {
            return time;
        }
        break;
    }
    // Fields out of their ranges, and times next to a change of the offset.
    return FrameIdTime(frameId);
}
