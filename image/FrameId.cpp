#include "FrameId.h"

namespace {

constexpr std::string_view StampPrefix = "Frame_ID: ";

char FieldByte(int value) {
    return static_cast<char>(static_cast<unsigned char>(value & 0xFF));
}

int ByteAt(std::string_view frameId, std::size_t index) {
    return static_cast<unsigned char>(frameId[index]);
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
    const std::size_t fields = StampPrefix.size();
    std::tm local{};
    local.tm_year = ByteAt(frameId, fields);
    local.tm_mon = ByteAt(frameId, fields + 1) - 100 - 1;
    local.tm_mday = ByteAt(frameId, fields + 2) - 100;
    local.tm_hour = ByteAt(frameId, fields + 3) - 100;
    local.tm_min = ByteAt(frameId, fields + 4) - 100;
    local.tm_sec = ByteAt(frameId, fields + 5) - 100;
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}
