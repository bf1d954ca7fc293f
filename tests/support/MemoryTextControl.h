#pragma once

#include "TextControl.h"

#include <string>

// An edit control held in memory, with the line-count rule of a control without word wrap.
class MemoryTextControl : public TextControl {
public:
    explicit MemoryTextControl(std::string text = {}) : text(std::move(text)) {}

    std::string GetText() const override { return text; }
    void SetText(const std::string& newText) override { text = newText; }
    int GetLineCount() const override;
    std::string GetLine(int index, int maxLength) const override;
    void SetSelection(int start, int end) override;
    void ScrollCaretIntoView() override { caretScrolledIntoView = true; }

    int selectionStart = 0;
    int selectionEnd = 0;
    bool caretScrolledIntoView = false;

private:
    std::string text;
};
