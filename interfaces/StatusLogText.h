#pragma once

#include "TextControl.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The status log's text, held apart from the widget that shows it. The routine's thread edits
// it under a lock of its own, which the widget's thread holds only to copy what changed, so
// that a writer never waits for a busy user interface. The edits are kept as a record of which
// lines changed since a view last caught up; the view takes them at its own pace, many at once.
//
// The text is held as its complete lines (each ending in "\r\n") and what follows the last of
// them, so that every edit costs the same in a long log as in a short one.
class StatusLogText : public TextControl {
public:
    // What changed since the last call of TakeChanges. Lines are numbered from the log's
    // beginning, so a line keeps its number while older ones are dropped.
    struct Changes {
        // Number of the text's first line: the view drops every line before it.
        std::int64_t firstLine = 0;
        // The view's lines before this one are unchanged; those from it on are replaced by
        // `lines` and `tail`. Never less than `firstLine`.
        std::int64_t changedFrom = 0;
        // The complete lines from `changedFrom` on, without their "\r\n".
        std::vector<std::string> lines;
        // The text after the last "\r\n".
        std::string tail;
        // The selection last asked for, in bytes of the text (EndOfText for its end), when
        // one was asked for since.
        std::optional<std::pair<int, int>> selection;
        bool scrollCaretIntoView = false;
    };

    // The changes since the last call; none when the text and selection stayed as they were.
    std::optional<Changes> TakeChanges();
    // Called, under the lock and so briefly, when the text changes after TakeChanges; a view
    // posts itself a wake-up from it. An empty function stops the notices.
    void SetChangeNotice(std::function<void()> notice);
    // The longest a caller of the text control's operations waited for the lock: the time a
    // writer lost to the view (a debug counter).
    std::chrono::nanoseconds LongestWait() const;

    std::string GetText() const override;
    void SetText(const std::string& text) override;
    int GetLineCount() const override;
    std::string GetLine(int index, int maxLength) const override;
    void SetSelection(int start, int end) override;
    void ScrollCaretIntoView() override;
    void AppendText(const std::string& text) override;
    void RemoveFirstLine() override;
    void RemoveLastLine() override;

private:
    std::unique_lock<std::mutex> Lock() const;
    // Appends `text` under the lock, moving every line it completes out of the tail.
    void Add(const std::string& text);
    // Marks the lines from `line` on changed, and tells the view once per catch-up.
    void Changed(std::int64_t line);
    std::int64_t EndLine() const { return firstLine + static_cast<std::int64_t>(lines.size()); }

    mutable std::mutex mutex;
    mutable std::atomic<std::int64_t> longestWait{0}; // ns
    std::deque<std::string> lines;                    // complete, each with its "\r\n"
    std::string tail;                                 // holds no "\r\n"
    std::int64_t firstLine = 0;
    // Lowest line changed since the view last caught up; EndLine() when none but new ones.
    std::int64_t changedFrom = 0;
    bool changed = false;
    std::optional<std::pair<int, int>> selection;
    bool scrollRequested = false;
    std::function<void()> notice;
};
