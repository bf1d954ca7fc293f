#include "MemoryTextControl.h"

#include "TextLines.h"

#include <algorithm>

int MemoryTextControl::GetLineCount() const {
    return CountTextLines(text);
}

std::string MemoryTextControl::GetLine(int index, int maxLength) const {
    return TextLine(text, index, maxLength);
}

void MemoryTextControl::SetSelection(int start, int end) {
    const int length = static_cast<int>(text.size());
    selectionStart = std::clamp(start, 0, length);
    selectionEnd = std::clamp(end, 0, length);
    caretScrolledIntoView = false;
}
