#include "MemoryTextControl.h"

#include <algorithm>

int MemoryTextControl::GetLineCount() const {
    int count = 1;
    for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++count;
    return count;
}

std::string MemoryTextControl::GetLine(int index, int maxLength) const {
    std::size_t begin = 0;
    for (int line = 0; line < index; ++line) {
        const auto feed = text.find("\r\n", begin);
        if (feed == std::string::npos)
            return {};
        begin = feed + 2;
    }
    const auto end = std::min(text.find("\r\n", begin), text.size());
    return text.substr(begin, std::min<std::size_t>(end - begin, std::max(maxLength, 0)));
}

void MemoryTextControl::SetSelection(int start, int end) {
    const int length = static_cast<int>(text.size());
    selectionStart = std::clamp(start, 0, length);
    selectionEnd = std::clamp(end, 0, length);
    caretScrolledIntoView = false;
}
