#include "ProgramLogLines.h"

#include "CommandLine.h"

#include <ctime>

namespace {

constexpr const char* StartedEnd = " started.";
constexpr const char* EndedEnd = " ended.";

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string VersionText() {
    return CommandLine::VersionText().toStdString();
}

} // namespace

ProgramLogLines::ProgramLogLines() : file(StatusLogFile::DefaultPath(), LocalNow) {
    file.Write(VersionText() + StartedEnd);
}

ProgramLogLines::~ProgramLogLines() {
    Ended();
}

void ProgramLogLines::Ended() {
    if (!ended) {
        file.Write(VersionText() + EndedEnd);
        ended = true;
    }
}
