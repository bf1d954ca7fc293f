#include "TextLines.h"

#include <algorithm>

int CountTextLines(const std::string& text) {
    int count = 1;
    for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
        ++count;
    }
    return count;
}

std::string TextLine(const std::string& text, int index, int maxLength) {
    if (index < 0) {
        return {};
    }
    std::size_t begin = 0;
    for (int line = 0; line < index; ++line) {
        const auto feed = text.find("\r\n", begin);
        if (feed == std::string::npos) {
            return {};
        }
        begin = feed + 2;
    }
    const auto end = std::min(text.find("\r\n", begin), text.size());
    return text.substr(begin, std::min<std::size_t>(end - begin, std::max(maxLength, 0)));
}

std::string WithoutFirstLine(std::string text) {
    const auto end = text.find("\r\n");
    if (end != std::string::npos) {
        text.erase(0, end + 2);
    }
    return text;
}

std::string WithoutLastLine(std::string text) {
    if (!text.empty()) {
        text.pop_back();
    }
    const auto lastFeed = text.rfind('\n');
    text.resize(lastFeed == std::string::npos ? 0 : lastFeed + 1);
    return text;
}
