#pragma once

#include "TextControl.h"

#include <string>

// A status log kept as a plain string, for the steps that narrate into one and read it back.
class StringTextControl : public TextControl {
public:
    std::string GetText() const override { return text; }
    void SetText(const std::string& newText) override { text = newText; }
    void SetSelection(int, int) override {}
    void ScrollCaretIntoView() override {}

private:
    std::string text;
};
