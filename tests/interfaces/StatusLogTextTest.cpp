/*
 * Checks the StatusLogText model in two ways: its text must match a MemoryTextControl given the
 * same edits, and a view fed only by TakeChanges must arrive at that text too. Edits gather in the
 * model until TakeChanges hands them over and starts a new round, which also re-arms the change
 * notice. The last cases drive the model through StatusLog to check the notices, the selection and
 * the number of lines held.
 */
#include "StatusLogText.h"

#include "MemoryTextControl.h"
#include "StatusLog.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// The lines a view shows, kept up to date from the changes alone.
struct LineView {
    // Line numbers keep counting up as old lines go: after two lines have left the front, the
    // first one held is number 2.
    std::int64_t first = 0;
    std::vector<std::string> lines{""}; // the complete lines, then the tail

    void Apply(const StatusLogText::Changes& changes) {
        const auto complete = static_cast<std::int64_t>(lines.size()) - 1;
        // More lines may have gone than this view ever held. The cap keeps the old tail out of the
        // erase, and the resize below removes it.
        const std::int64_t dropped = std::min(changes.firstLine - first, complete);
        lines.erase(lines.begin(), lines.begin() + dropped);
        first = changes.firstLine;
        // This cuts the old tail even when no complete line changed, since the changes bring a new
        // tail each time.
        lines.resize(static_cast<std::size_t>(changes.changedFrom - first));
        lines.insert(lines.end(), changes.lines.begin(), changes.lines.end());
        lines.push_back(changes.tail);
    }
    std::string Text() const {
        std::string text;
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            text += lines[i] + "\r\n";
        }
        return text + lines.back();
    }
};

// Texts with every kind of line end, lone ones and ones split between two appends included.
const std::vector<std::string> Pieces{
    "step...\r\n", "done.\r\n", "a\r\nb\r\nc\r\n", "no end", "\r", "\n", "x\ny\r\n", "\r\n", "",
};

// The model edits its lines as the whole text's rules edit a plain text, and a view that
// follows only the changes, taken at any moment, shows that same text.
TEST(StatusLogText, EditsAsTheWholeTextAndAViewFollowsFromTheChangesAlone) {
    // The fixed seed repeats the same edits on each run, so the round and step in a failure
    // message lead back to it.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        StatusLogText model;
        MemoryTextControl reference;
        LineView view;
        for (int step = 0; step < 60; ++step) {
            const std::string& piece = Pieces[random() % Pieces.size()];
            switch (random() % 5) {
            case 0:
            case 1:
                model.AppendText(piece);
                reference.AppendText(piece);
                break;
            case 2:
                model.RemoveLastLine();
                reference.RemoveLastLine();
                break;
            case 3:
                model.RemoveFirstLine();
                reference.RemoveFirstLine();
                break;
            default:
                // Replacing the whole text is kept to about one step in 40, so that the lines can
                // build up between replacements.
                if (random() % 8 == 0) {
                    model.SetText(piece + piece);
                    reference.SetText(piece + piece);
                }
            }
            ASSERT_EQ(model.GetText(), reference.GetText()) << round << " " << step;
            ASSERT_EQ(model.GetLineCount(), reference.GetLineCount());
            // The index may lie past the last line, and the length of 3 cuts the longer pieces;
            // both classes must agree there too.
            const int index = static_cast<int>(random() % 4);
            ASSERT_EQ(model.GetLine(index, 3), reference.GetLine(index, 3));
            // Taking changes at about one step in three lets several edits merge into one set. If
            // there are none to take, the view must match already.
            if (random() % 3 == 0) {
                if (const auto changes = model.TakeChanges()) {
                    view.Apply(*changes);
                }
                ASSERT_EQ(view.Text(), model.GetText()) << round << " " << step;
            }
        }
    }
}

TEST(StatusLogText, NoticeComesOncePerCatchUpAndChangesCarryTheSelection) {
    StatusLogText model;
    int notices = 0;
    model.SetChangeNotice([&] { ++notices; });
    StatusLog log(model);
    log.Append("one\r\n");
    log.Append("two\r\n");
    EXPECT_EQ(notices, 1);
    auto changes = model.TakeChanges();
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->lines, (std::vector<std::string>{"one", "two"}));
    ASSERT_TRUE(changes->selection);
    EXPECT_EQ(changes->selection->first, TextControl::EndOfText);
    EXPECT_TRUE(changes->scrollCaretIntoView);
    EXPECT_FALSE(model.TakeChanges());

    // The changes were taken above, so this edit gives a new notice. Line "two" had number 1, and
    // only its replacement is sent.
    log.ReplaceLastLine("three\r\n");
    EXPECT_EQ(notices, 2);
    changes = model.TakeChanges();
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->changedFrom, 1);
    EXPECT_EQ(changes->lines, (std::vector<std::string>{"three"}));
}

TEST(StatusLogText, PlainAppendsKeepTheNewestThousandLines) {
    struct Case {
        int appends;
        int linesEach;
    };
    for (const Case c : {Case{1500, 1}, Case{1, 1500}, Case{300, 4}}) {
        StatusLogText model;
        StatusLog log(model);
        int written = 0;
        for (int i = 0; i < c.appends; ++i) {
            std::string text;
            for (int line = 0; line < c.linesEach; ++line) {
                text += "line " + std::to_string(written++) + "\r\n";
            }
            log.AppendPlain(text);
        }
        const int kept = std::min(written, StatusLog::HeldLines);
        EXPECT_EQ(model.GetLineCount(), kept + 1) << c.appends;
        EXPECT_EQ(model.GetLine(0, 100), "line " + std::to_string(written - kept));
        EXPECT_EQ(model.GetLine(kept - 1, 100), "line " + std::to_string(written - 1));
    }
}

} // namespace
