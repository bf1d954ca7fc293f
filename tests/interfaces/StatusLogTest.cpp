/*
 * Checks the edits StatusLog makes through a TextControl, using an in-memory control that the
 * cases read back afterwards. The log writes into the control it is given, so a case can start
 * from a text already in place, and a temporary StatusLog is enough for one edit. Append and
 * ReplaceLastLine hold the text near 250 lines, while AppendPlain ignores that limit.
 */
#include "StatusLog.h"

#include "MemoryTextControl.h"

#include <gtest/gtest.h>

namespace {

// Lines are numbered from 0 and each is ended, so the first line left in a control tells how many
// were dropped.
std::string Lines(int count, const std::string& prefix = "line ") {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += prefix + std::to_string(i) + "\r\n";
    }
    return text;
}

// The text after the last line break counts as a line too, even when it is empty.
int CompleteLines(const MemoryTextControl& control) {
    return control.GetLineCount() - 1;
}

TEST(StatusLog, AppendToEmptyLogMakesTheWholeText) {
    MemoryTextControl control;
    StatusLog(control).Append("first\r\n");
    EXPECT_EQ(control.GetText(), "first\r\n");
}

TEST(StatusLog, LineLimitDropsOnlyTheOldestLine) {
    struct Case {
        int before;
        std::string appended;
        int after;
        const char* firstLine;
    };
    // An append drops one line at most, however many it brings: 250 + 3 - 1 = 252.
    const Case cases[] = {
        {249, "new\r\n", 250, "line 0"},
        {250, "new\r\n", 250, "line 1"},
        {250, "a\r\nb\r\nc\r\n", 252, "line 1"},
    };
    for (const auto& c : cases) {
        MemoryTextControl control(Lines(c.before));
        StatusLog(control).Append(c.appended);
        EXPECT_EQ(CompleteLines(control), c.after) << c.before;
        EXPECT_EQ(control.GetLine(0, 1023), c.firstLine) << c.before;
    }
}

TEST(StatusLog, OverfullLogStaysAtItsSizeAndShrinksByReplacements) {
    MemoryTextControl control(Lines(250));
    StatusLog log(control);
    log.Append("a\r\nb\r\nc\r\n");
    log.Append("d\r\n");
    EXPECT_EQ(CompleteLines(control), 252);
    // 252 less the replaced line, plus the new one, less the oldest makes 251. The next
    // replacement gives 250, and the one after it drops nothing.
    log.ReplaceLastLine("e\r\n");
    EXPECT_EQ(CompleteLines(control), 251);
    log.ReplaceLastLine("f\r\n");
    log.ReplaceLastLine("g\r\n");
    EXPECT_EQ(CompleteLines(control), 250);
    EXPECT_EQ(control.GetLine(249, 1023), "g");
}

TEST(StatusLog, AppendPlainIgnoresTheLimit) {
    MemoryTextControl control(Lines(250));
    StatusLog log(control);
    log.AppendPlain("x\r\n");
    log.AppendPlain("y\r\n");
    EXPECT_EQ(CompleteLines(control), 252);
    EXPECT_EQ(control.GetLine(0, 1023), "line 0");
}

TEST(StatusLog, RemoveLastLine) {
    // An unended last line goes alone; the line end before it stays.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},        {"one\r\ntwo\r\n", "one\r\n"}, {"one\r\ntwo", "one\r\n"}, {"one", ""},
        {"one\r\n", ""},
    };
    for (const auto& [before, after] : cases) {
        MemoryTextControl control(before);
        StatusLog(control).RemoveLastLine();
        EXPECT_EQ(control.GetText(), after) << before;
    }
}

TEST(StatusLog, EveryOperationLeavesTheCaretAtTheEndInView) {
    MemoryTextControl control("one\r\ntwo\r\n");
    StatusLog log(control);
    const auto expectCaretAtEnd = [&] {
        const int end = static_cast<int>(control.GetText().size());
        EXPECT_EQ(control.selectionStart, end);
        EXPECT_EQ(control.selectionEnd, end);
        EXPECT_TRUE(control.caretScrolledIntoView);
    };
    // The selection is moved off the end before each edit, so an edit that left it alone would
    // fail.
    control.SetSelection(0, 2);
    log.Append("three\r\n");
    expectCaretAtEnd();
    control.SetSelection(0, 2);
    log.AppendPlain("four\r\n");
    expectCaretAtEnd();
    control.SetSelection(0, 2);
    log.RemoveLastLine();
    expectCaretAtEnd();
}

} // namespace
