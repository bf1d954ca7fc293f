#pragma once

#include "StatusLogText.h"

#include <chrono>
#include <memory>

// The status log of a run without a window: its text held as the dialog's is, and a transcript
// of every text appended to it ("\n" in place of "\r\n") written to a file descriptor, standard
// output, by a thread of its own. The routine never waits for the output: a reader that is slow
// or gone costs it nothing. Texts that find the queue full (MaxQueued bytes) are left out and
// counted, and a line says so when writing goes on; once the output is closed the transcript
// ends and the run goes on without it. The status log file keeps every line either way.
class HeadlessTranscript : public TextControl {
public:
    static constexpr std::size_t MaxQueued = std::size_t{1} << 20;

    // The writing thread blocks every signal, so that they reach the thread that waits for
    // them.
    explicit HeadlessTranscript(int output);
    ~HeadlessTranscript() override;

    HeadlessTranscript(const HeadlessTranscript&) = delete;
    HeadlessTranscript& operator=(const HeadlessTranscript&) = delete;

    // Waits until what is queued has been written, for at most `limit`; false when some of it
    // was not. Later texts are not written.
    bool Finish(std::chrono::milliseconds limit);

    std::string GetText() const override { return text.GetText(); }
    void SetText(const std::string& newText) override;
    int GetLineCount() const override { return text.GetLineCount(); }
    std::string GetLine(int index, int maxLength) const override {
        return text.GetLine(index, maxLength);
    }
    void SetSelection(int, int) override {}
    void ScrollCaretIntoView() override {}
    void AppendText(const std::string& added) override;
    void RemoveFirstLine() override { text.RemoveFirstLine(); }
    void RemoveLastLine() override { text.RemoveLastLine(); }

    struct Output;

private:
    StatusLogText text;
    std::shared_ptr<Output> output;
};
