#pragma once

#include <string>

class TextControl;

// The status log: the narrating multi-line control of the main dialog. Every call reads and
// rewrites the whole text of the control, which keeps the log's state in one place.
class StatusLog {
public:
    static constexpr int LineLimit = 250;

    explicit StatusLog(TextControl& control) : control(control) {}

    // Appends `text` and drops the oldest line when the log held more than LineLimit lines.
    void Append(std::string text);
    // Appends `text` without the line limit.
    void AppendPlain(std::string text);
    // Removes the last line together with its "\r\n".
    void RemoveLastLine();
    // The progress line of a step gives way to its result.
    void ReplaceLastLine(std::string text);
    void ReplaceLastLinePlain(std::string text);

private:
    void Show(const std::string& text);

    TextControl& control;
};
