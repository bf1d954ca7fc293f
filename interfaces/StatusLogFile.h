#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

// The status log kept on disk: every line the log is given, with the local date and time
// before it, appended to a file that is written through a buffer and flushed at every line.
// The file is open only while a text is written, as every file of the program is, so that
// nothing is held between two updates. At 1 MiB the file moves to `<name>.1`, the older ones
// to `.2` and `.3`, and the oldest goes. The file is readable by the user alone (0600), and a
// folder made for it is 0700. A file that cannot be written is given up quietly: the log on
// screen goes on.
class StatusLogFile {
public:
    static constexpr std::int64_t RotationSize = std::int64_t{1} << 20;
    static constexpr int KeptFiles = 3;

    // `$XDG_STATE_HOME/Vellicor/status.log`, or `~/.local/state/Vellicor/status.log` when the
    // variable is unset or empty; empty when there is no home either.
    static std::string DefaultPath();

    // `localTime` gives the time that stamps a line.
    StatusLogFile(std::string path, std::function<std::tm()> localTime);

    // Writes each line of `text`, "\r\n" or not at its end, as a line of its own.
    void Write(const std::string& text);

private:
    std::FILE* Open();
    void WriteLine(std::FILE*& file, const std::string& stamp, const std::string& line);
    std::FILE* Rotate(std::FILE* file);

    std::string path;
    std::function<std::tm()> localTime;
    std::int64_t size = 0; // of the file, as written
    bool failed = false;   // the file could not be made: no further tries
};
