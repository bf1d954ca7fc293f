#pragma once

#include "TextControl.h"

#include <functional>
#include <memory>

class QPlainTextEdit;

// A plain-text editor of the dialog as the export routine's text control. Its text is the
// editor's logical lines (paragraphs, and the line breaks typed with Shift+Enter) joined by
// "\r\n", in UTF-8; wrapping on screen never splits a line. Appending and removing the first
// or the last line edit the document in place, so that they cost the same in a long log as
// in a short one.
//
// A call made on the editor's thread runs at once. A call from any other thread is carried
// out on the editor's thread while the caller waits, so the editor's thread must keep
// processing events (it does, also inside modal message boxes). Once the editor is destroyed
// every call returns at once and does nothing: reads give an empty text and 0 lines, and a
// caller waiting for a request that was still pending is released.
//
// The control is made and destroyed on the editor's thread, and must outlive every thread
// that may call it.
class QtTextControl : public TextControl {
public:
    explicit QtTextControl(QPlainTextEdit& edit);
    ~QtTextControl() override;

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

    struct Channel;

private:
    void OnEditorThread(const std::function<void(QPlainTextEdit&)>& work) const;

    std::shared_ptr<Channel> channel;
};
