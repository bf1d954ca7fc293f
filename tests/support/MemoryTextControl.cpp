/*
 * Holds a text, a selection and a scroll flag behind one mutex, and lets a test sleep until a
 * writer thread has set the text it expects.
 */
#include "MemoryTextControl.h"

#include <algorithm>

// The mutex and the condition variable cannot be copied, so the copy gets its own.
MemoryTextControl::MemoryTextControl(const MemoryTextControl& other)
    : TextControl(other), selectionStart(other.selectionStart), selectionEnd(other.selectionEnd),
      caretScrolledIntoView(other.caretScrolledIntoView), text(other.text) {}

MemoryTextControl& MemoryTextControl::operator=(const MemoryTextControl& other) {
    selectionStart = other.selectionStart;
    selectionEnd = other.selectionEnd;
    caretScrolledIntoView = other.caretScrolledIntoView;
    text = other.text;
    return *this;
}

std::string MemoryTextControl::GetText() const {
    const std::lock_guard lock(mutex);
    return text;
}

void MemoryTextControl::SetText(const std::string& newText) {
    {
        const std::lock_guard lock(mutex);
        text = newText;
    }
    // Notifying after the lock is released lets a woken waiter take it at once.
    changed.notify_all();
}

void MemoryTextControl::SetSelection(int start, int end) {
    const std::lock_guard lock(mutex);
    const int length = static_cast<int>(text.size());
    // Both ends are held within the text: for five bytes, -1 and 9 become 0 and 5.
    selectionStart = std::clamp(start, 0, length);
    selectionEnd = std::clamp(end, 0, length);
    caretScrolledIntoView = false;
}

void MemoryTextControl::ScrollCaretIntoView() {
    const std::lock_guard lock(mutex);
    caretScrolledIntoView = true;
}

bool MemoryTextControl::WaitUntil(const std::function<bool(const std::string&)>& done,
                                  std::chrono::seconds patience) {
    std::unique_lock lock(mutex);
    // The condition runs with the lock held, so it must not call this control's own methods.
    return changed.wait_for(lock, patience, [&] { return done(text); });
}
