#pragma once

#include <string>

class StatusLogFile;
class TextControl;

// The status log: the narrating text of the export routine, which holds the log's only state.
// Every call changes the text at its end or drops its first lines, so that a control which
// edits in place keeps the cost of a line independent of the log's length.
class StatusLog {
public:
    static constexpr int LineLimit = 250;
    // However much is appended without the line limit, the log keeps no more complete lines
    // than this: a run of months must not fill the memory. The file keeps every line.
    static constexpr int HeldLines = 1000;

    // Every text appended also goes to `file`, when there is one.
    explicit StatusLog(TextControl& control, StatusLogFile* file = nullptr)
        : control(control), file(file) {}

    // Appends `text` and drops the oldest line when the log held more than LineLimit lines.
    void Append(std::string text);
    // Appends `text` without the line limit (but within HeldLines).
    void AppendPlain(std::string text);
    // Removes the last line together with its "\r\n".
    void RemoveLastLine();
    // The progress line of a step gives way to its result.
    void ReplaceLastLine(std::string text);
    void ReplaceLastLinePlain(std::string text);

private:
    void Record(const std::string& text);
    void DropBeyondHeldLines();
    void ShowEnd();

    TextControl& control;
    StatusLogFile* file;
};
