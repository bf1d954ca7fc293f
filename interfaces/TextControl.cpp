#include "TextControl.h"

#include "TextLines.h"

int TextControl::GetLineCount() const {
    return CountTextLines(GetText());
}

std::string TextControl::GetLine(int index, int maxLength) const {
    return TextLine(GetText(), index, maxLength);
}

std::vector<std::string> TextControl::GetLines(int maxLength) const {
    const std::string text = GetText();
    std::vector<std::string> lines;
    for (int index = 0, count = CountTextLines(text); index < count; ++index) {
        lines.push_back(TextLine(text, index, maxLength));
    }
    return lines;
}

void TextControl::AppendText(const std::string& text) {
    SetText(GetText() + text);
}

void TextControl::RemoveFirstLine() {
    SetText(WithoutFirstLine(GetText()));
}

void TextControl::RemoveLastLine() {
    SetText(WithoutLastLine(GetText()));
}
