/*
 * Checks how TextControl works out line count and lines for a control that supplies only its whole
 * text. WholeTextOnly overrides neither GetLineCount nor GetLine, so the results come from the
 * base class's own versions working on GetText. Only a carriage return followed by a line feed
 * ends a line, and the text after the last such pair is a line as well.
 */
#include "TextControl.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A control that knows only its whole text, as most controls of the tools and tests do.
class WholeTextOnly : public TextControl {
public:
    std::string GetText() const override { return text; }
    void SetText(const std::string& newText) override { text = newText; }
    void SetSelection(int, int) override {}
    void ScrollCaretIntoView() override {}

private:
    std::string text;
};

TEST(TextControl, LinesOfTheWholeTextFollowTheEditControlsRule) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {""}},
        {"one", {"one"}},
        {"a\r\nb\r\n", {"a", "b", ""}},
        {"\r\n\r\n", {"", "", ""}},
        // A lone line feed or carriage return ends no line.
        {"x\ny\rz\r\n", {"x\ny\rz", ""}},
    };
    WholeTextOnly control;
    for (const Case& c : cases) {
        control.SetText(c.text);
        const int count = static_cast<int>(c.lines.size());
        EXPECT_EQ(control.GetLineCount(), count) << c.text;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(control.GetLine(i, 1023), c.lines[i]) << c.text << " line " << i;
        }
        // The lines run from 0 to count - 1; an index just outside either end gives an empty text.
        EXPECT_EQ(control.GetLine(count, 1023), "") << c.text;
        EXPECT_EQ(control.GetLine(-1, 1023), "") << c.text;
    }
}

TEST(TextControl, LineIsCutToTheLengthAsked) {
    WholeTextOnly control;
    control.SetText("first line\r\nsecond\r\n");
    EXPECT_EQ(control.GetLine(0, 5), "first");
    // "second" has six characters, so the length asked for leaves no room for a terminator and
    // counts none.
    EXPECT_EQ(control.GetLine(1, 6), "second");
    EXPECT_EQ(control.GetLine(1, 0), "");
    EXPECT_EQ(control.GetLine(1, -3), "");
}

} // namespace
