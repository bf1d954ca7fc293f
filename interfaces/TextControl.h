#pragma once

#include <climits>
#include <string>
#include <vector>

// A multi-line text control as the export routine sees it: the status log and the upload
// list. Lines are separated by "\r\n". The line count follows the edit control's rule for a
// control without word wrap: the number of "\r\n" in the text plus one.
//
// Implementations that live on another thread must carry out every call synchronously, so
// that a later call sees the effect of an earlier one.
class TextControl {
public:
    // A position beyond any text: selects the text's end.
    static constexpr int EndOfText = INT_MAX;

    virtual ~TextControl() = default;

    virtual std::string GetText() const = 0;
    virtual void SetText(const std::string& text) = 0;
    // These two read the whole text; a control that knows its lines answers them itself.
    virtual int GetLineCount() const;
    // Line `index` (from 0) without its "\r\n", cut to at most `maxLength` characters;
    // empty when there is no such line.
    virtual std::string GetLine(int index, int maxLength) const;
    // Every line, each as GetLine gives it: the text read once.
    virtual std::vector<std::string> GetLines(int maxLength) const;
    // Selects [start, end); positions beyond the text are clamped to its end.
    virtual void SetSelection(int start, int end) = 0;
    virtual void ScrollCaretIntoView() = 0;

    // The edits of a narrating log. These read and set the whole text; a control that can
    // change its ends in place does so, at a cost that does not grow with the text.

    // Adds `text` at the end.
    virtual void AppendText(const std::string& text);
    // Removes everything up to and including the first "\r\n"; nothing when there is none.
    virtual void RemoveFirstLine();
    // Drops the final character (the line feed that ends the last line), then everything
    // after the last line feed that remains, or everything when none does.
    virtual void RemoveLastLine();
};
