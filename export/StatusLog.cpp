#include "StatusLog.h"

#include "TextControl.h"

#include <climits>

void StatusLog::Append(std::string text) {
    std::string combined = control.GetText() + text;
    // The count is taken of the text before the addition; at most one line goes per call.
    if (control.GetLineCount() > LineLimit) {
        const auto end = combined.find("\r\n");
        if (end != std::string::npos)
            combined.erase(0, end + 2);
    }
    Show(combined);
}

void StatusLog::AppendPlain(std::string text) {
    Show(control.GetText() + text);
}

void StatusLog::RemoveLastLine() {
    std::string text = control.GetText();
    if (!text.empty())
        text.pop_back();
    const auto lastFeed = text.rfind('\n');
    text.resize(lastFeed == std::string::npos ? 0 : lastFeed + 1);
    Show(text);
}

void StatusLog::ReplaceLastLine(std::string text) {
    RemoveLastLine();
    Append(std::move(text));
}

void StatusLog::ReplaceLastLinePlain(std::string text) {
    RemoveLastLine();
    AppendPlain(std::move(text));
}

void StatusLog::Show(const std::string& text) {
    control.SetText(text);
    // One past the end, as the control clamps it: the caret at the end, nothing selected.
    const int caret = text.size() < INT_MAX ? static_cast<int>(text.size()) + 1 : INT_MAX;
    control.SetSelection(caret, caret);
    control.ScrollCaretIntoView();
}
