#pragma once

#include "TextControl.h"

class QPlainTextEdit;

// A plain-text editor of the dialog as a text control: the upload list, which the settings
// store fills and reads and Start reads into the run. Its text is the editor's logical lines
// (paragraphs, and the line breaks typed with Shift+Enter) joined by "\r\n", in UTF-8;
// wrapping on screen never splits a line. Appending and removing the first or the last line
// edit the document in place, so that they cost the same in a long text as in a short one.
//
// Made, used and destroyed on the editor's thread, which the editor outlives: the export
// routine's thread never reaches an editor (the status log's is shown by QtStatusLogView).
class QtTextControl : public TextControl {
public:
    explicit QtTextControl(QPlainTextEdit& edit);

    QtTextControl(const QtTextControl&) = delete;
    QtTextControl& operator=(const QtTextControl&) = delete;

    // The status log: read-only, no wrapping, both scroll bars.
    static void SetUpStatusLog(QPlainTextEdit& edit);
    // The upload list: long lines wrap on screen, anywhere when they hold no blank.
    static void SetUpUploadList(QPlainTextEdit& edit);

    std::string GetText() const override;
    void SetText(const std::string& text) override;
    int GetLineCount() const override;
    std::string GetLine(int index, int maxLength) const override;
    std::vector<std::string> GetLines(int maxLength) const override;
    void SetSelection(int start, int end) override;
    void ScrollCaretIntoView() override;
    void AppendText(const std::string& text) override;
    void RemoveFirstLine() override;
    void RemoveLastLine() override;

private:
    QPlainTextEdit& edit;
};
