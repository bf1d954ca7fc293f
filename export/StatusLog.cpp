#include "StatusLog.h"

#include "TextControl.h"

void StatusLog::Append(std::string text) {
    // The count is taken of the text before the addition; at most one line goes per call.
    const bool full = control.GetLineCount() > LineLimit;
    control.AppendText(text);
    if (full)
        control.RemoveFirstLine();
    ShowEnd();
}

void StatusLog::AppendPlain(std::string text) {
    control.AppendText(text);
    ShowEnd();
}

void StatusLog::RemoveLastLine() {
    control.RemoveLastLine();
    ShowEnd();
}

void StatusLog::ReplaceLastLine(std::string text) {
    RemoveLastLine();
    Append(std::move(text));
}

void StatusLog::ReplaceLastLinePlain(std::string text) {
    RemoveLastLine();
    AppendPlain(std::move(text));
}

void StatusLog::ShowEnd() {
    // Beyond the end, as the control clamps it: the caret at the end, nothing selected.
    control.SetSelection(TextControl::EndOfText, TextControl::EndOfText);
    control.ScrollCaretIntoView();
}
