#include "StatusLogText.h"

#include <algorithm>

namespace {

constexpr std::string_view LineEnd = "\r\n";

} // namespace

std::unique_lock<std::mutex> StatusLogText::Lock() const {
    std::unique_lock lock(mutex, std::try_to_lock);
    if (lock.owns_lock()) {
        return lock;
    }
    const auto start = std::chrono::steady_clock::now();
    lock.lock();
    const std::int64_t waited =
        std::chrono::nanoseconds(std::chrono::steady_clock::now() - start).count();
    std::int64_t longest = longestWait.load(std::memory_order_relaxed);
    while (waited > longest && !longestWait.compare_exchange_weak(longest, waited)) {
    }
    return lock;
}

std::chrono::nanoseconds StatusLogText::LongestWait() const {
    return std::chrono::nanoseconds(longestWait.load());
}

void StatusLogText::SetChangeNotice(std::function<void()> newNotice) {
    const std::lock_guard lock(mutex);
    notice = std::move(newNotice);
}

void StatusLogText::Changed(std::int64_t line) {
    changedFrom = std::min(changedFrom, line);
    if (!changed) {
        changed = true;
        if (notice) {
            notice();
        }
    }
}

std::optional<StatusLogText::Changes> StatusLogText::TakeChanges() {
    const std::lock_guard lock(mutex);
    if (!changed) {
        return std::nullopt;
    }
    Changes changes;
    changes.firstLine = firstLine;
    changes.changedFrom = std::max(changedFrom, firstLine);
    const auto from = lines.begin() + (changes.changedFrom - firstLine);
    changes.lines.reserve(static_cast<std::size_t>(lines.end() - from));
    for (auto line = from; line != lines.end(); ++line) {
        changes.lines.emplace_back(*line, 0, line->size() - LineEnd.size());
    }
    changes.tail = tail;
    changes.selection = std::exchange(selection, std::nullopt);
    changes.scrollCaretIntoView = std::exchange(scrollRequested, false);
    changed = false;
    changedFrom = EndLine();
    return changes;
}

std::string StatusLogText::GetText() const {
    const auto lock = Lock();
    std::string text;
    for (const std::string& line : lines) {
        text += line;
    }
    return text + tail;
}

void StatusLogText::SetText(const std::string& text) {
    const auto lock = Lock();
    firstLine = EndLine();
    lines.clear();
    tail.clear();
    Add(text);
}

void StatusLogText::AppendText(const std::string& text) {
    const auto lock = Lock();
    Add(text);
}

void StatusLogText::Add(const std::string& text) {
    Changed(EndLine());
    tail += text;
    std::size_t start = 0;
    for (auto end = tail.find(LineEnd); end != std::string::npos; end = tail.find(LineEnd, start)) {
        lines.push_back(tail.substr(start, end + LineEnd.size() - start));
        start = end + LineEnd.size();
    }
    tail.erase(0, start);
}

int StatusLogText::GetLineCount() const {
    const auto lock = Lock();
    return static_cast<int>(lines.size()) + 1;
}

std::string StatusLogText::GetLine(int index, int maxLength) const {
    const auto lock = Lock();
    if (index < 0 || static_cast<std::size_t>(index) > lines.size()) {
        return {};
    }
    const std::size_t length = std::max(maxLength, 0);
    if (static_cast<std::size_t>(index) == lines.size()) {
        return tail.substr(0, length);
    }
    const std::string& line = lines[static_cast<std::size_t>(index)];
    return line.substr(0, std::min(length, line.size() - LineEnd.size()));
}

void StatusLogText::SetSelection(int start, int end) {
    const auto lock = Lock();
    selection.emplace(start, end);
    Changed(EndLine());
}

void StatusLogText::ScrollCaretIntoView() {
    const auto lock = Lock();
    scrollRequested = true;
    Changed(EndLine());
}

void StatusLogText::RemoveFirstLine() {
    const auto lock = Lock();
    if (lines.empty()) {
        return;
    }
    lines.pop_front();
    ++firstLine;
    Changed(EndLine());
}

// As the whole text's rule: the final character goes, then everything after the last line
// feed that remains. Only the tail and the last complete line can hold either.
void StatusLogText::RemoveLastLine() {
    const auto lock = Lock();
    if (tail.empty()) {
        if (lines.empty()) {
            return;
        }
        tail = std::move(lines.back());
        lines.pop_back();
    }
    tail.pop_back();
    const auto feed = tail.rfind('\n');
    tail.resize(feed == std::string::npos ? 0 : feed + 1);
    Changed(EndLine());
}
