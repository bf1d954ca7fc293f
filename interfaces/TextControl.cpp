#include "TextControl.h"

#include "TextLines.h"

void TextControl::AppendText(const std::string& text) {
    SetText(GetText() + text);
}

void TextControl::RemoveFirstLine() {
    SetText(WithoutFirstLine(GetText()));
}

void TextControl::RemoveLastLine() {
    SetText(WithoutLastLine(GetText()));
}
