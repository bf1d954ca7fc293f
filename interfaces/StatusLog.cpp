#include "StatusLog.h"

#include "StatusLogFile.h"
#include "TextControl.h"

void StatusLog::Append(std::string text) {
    // The count is taken of the text before the addition; at most one line goes per call.
    const bool full = control.GetLineCount() > LineLimit;
    Record(text);
    control.AppendText(text);
    if (full) {
        control.RemoveFirstLine();
    }
    DropBeyondHeldLines();
    ShowEnd();
}

void StatusLog::AppendPlain(std::string text) {
    Record(text);
    control.AppendText(text);
    DropBeyondHeldLines();
    ShowEnd();
}

void StatusLog::DropBeyondHeldLines() {
    // The count includes the line after the last "\r\n".
    for (int excess = control.GetLineCount() - 1 - HeldLines; excess > 0; --excess) {
        control.RemoveFirstLine();
    }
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

void StatusLog::Record(const std::string& text) {
    if (file) {
        file->Write(text);
    }
}
