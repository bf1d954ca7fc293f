#include "TextControl.h"

#include "TextLines.h"

int TextControl::GetLineCount() const {
    return CountTextLines(GetText());
}

std::string TextControl::GetLine(int index, int maxLength) const {
    return TextLine(GetText(), index, maxLength);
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
