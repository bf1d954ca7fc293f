#pragma once

#include "TextControl.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

// An edit control held in memory. Every call holds one lock, so that a worker may write it
// while the test reads it or waits for a text.
class MemoryTextControl : public TextControl {
public:
    explicit MemoryTextControl(std::string text = {}) : text(std::move(text)) {}
    // A copy takes the text and selection; no thread may be writing either control.
    MemoryTextControl(const MemoryTextControl& other);
    MemoryTextControl& operator=(const MemoryTextControl& other);

    std::string GetText() const override;
    void SetText(const std::string& newText) override;
    void SetSelection(int start, int end) override;
    void ScrollCaretIntoView() override;

    // Waits until `done` holds for the text; false when it still does not after `patience`.
    bool WaitUntil(const std::function<bool(const std::string&)>& done,
                   std::chrono::seconds patience = std::chrono::seconds(60));

    // Read by the test once the writer is done.
    int selectionStart = 0;
    int selectionEnd = 0;
    bool caretScrolledIntoView = false;

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::string text;
};
