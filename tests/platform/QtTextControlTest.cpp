/*
 * Checks how QtTextControl presents a QPlainTextEdit as text with CRLF line ends, as numbered
 * lines and as selection positions. Text goes in through the control or through key presses and is
 * read back through the control, while caret, selection and scrolling are checked on the editor
 * itself. The static set-up functions prepare an editor for its role before the control is used on
 * it. The last test runs the control's line edits beside the general ones of TextControl on a
 * second editor and expects the same text from both.
 */
#include "QtTextControl.h"

#include "StatusLog.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string LineText(int i) {
    return "Line " + std::to_string(i) + " of the narration";
}

std::string Lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += LineText(i) + "\r\n";
    }
    return text;
}

TEST(QtTextControl, TextIsTheEditorsLinesJoinedByCrLf) {
    // `set` goes in; `text` and `lines` must come out. A line end always opens another line, so
    // "a\r\nb\r\n" has three, and empty text still has one. A lone \n or \r comes back as \r\n.
    struct Case {
        std::string set;
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", "", {""}},
        {"a\r\nb\r\n", "a\r\nb\r\n", {"a", "b", ""}},
        {"a\r\nb", "a\r\nb", {"a", "b"}},
        {"\r\n\r\n", "\r\n\r\n", {"", "", ""}},
        {"x\ny\rz", "x\r\ny\r\nz", {"x", "y", "z"}},
        {"Grüße aus Köln\r\n", "Grüße aus Köln\r\n", {"Grüße aus Köln", ""}},
    };
    QPlainTextEdit edit;
    QtTextControl control(edit);
    for (const Case& c : cases) {
        control.SetText(c.set);
        EXPECT_EQ(control.GetText(), c.text);
        EXPECT_EQ(control.GetLineCount(), static_cast<int>(c.lines.size())) << c.text;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(control.GetLine(static_cast<int>(i), 1023), c.lines[i]) << c.text;
        }
        // A line number just past the end, or a negative one, gives empty text and is no error.
        EXPECT_EQ(control.GetLine(static_cast<int>(c.lines.size()), 1023), "");
        EXPECT_EQ(control.GetLine(-1, 1023), "");
    }
}

TEST(QtTextControl, LinesAreCutWithoutSplittingACharacter) {
    QPlainTextEdit edit;
    QtTextControl control(edit);
    control.SetText("Grüße\r\nabc");
    // The limit counts UTF-8 bytes: G and r take one each and ü takes two, so "Grü" just fits in
    // 4. With 3 only half of ü would fit, and it is left out whole.
    EXPECT_EQ(control.GetLine(0, 4), "Grü");
    EXPECT_EQ(control.GetLine(0, 3), "Gr");
    EXPECT_EQ(control.GetLine(1, 2), "ab");
    EXPECT_EQ(control.GetLine(1, 0), "");
}

TEST(QtTextControl, SelectionPositionsCountCrLfAsTwoAndClampToTheEnd) {
    QPlainTextEdit edit;
    QtTextControl control(edit);
    control.SetText("ab\r\ncd\r\n");
    // In "ab\r\ncd\r\n" the c is at 4 and the d at 5, so 4 to 6 selects "cd". The editor counts a
    // line break as one position and has the c at 3, so the control must convert.
    control.SetSelection(4, 6);
    EXPECT_EQ(edit.textCursor().selectedText(), "cd");
    // The text is 8 long, so 9 lies past its end. The document's character count includes its
    // closing paragraph mark, hence the 1 taken off for the last caret position.
    control.SetSelection(9, 9);
    EXPECT_EQ(edit.textCursor().position(), edit.document()->characterCount() - 1);
    EXPECT_FALSE(edit.textCursor().hasSelection());
}

TEST(QtTextControl, UploadListLineStaysOneLineWhenTheEditorWrapsIt) {
    QPlainTextEdit edit;
    QtTextControl::SetUpUploadList(edit);
    edit.resize(120, 80);
    edit.show();
    QtTextControl control(edit);
    const std::string path = "/srv/www/pictures/" + std::string(150, 'p') + ".gif";
    control.SetText(path + "\r\n/b.gif\r\n");
    // The editor lays out its lines for the narrow width only once it is shown and events have
    // run; before that, the check for wrapping could see a single line.
    QApplication::processEvents();

    // Stops the test if nothing wrapped, because the line counts below would then prove nothing.
    ASSERT_GT(edit.document()->firstBlock().layout()->lineCount(), 1) << "wrapped on screen";
    EXPECT_EQ(control.GetLineCount(), 3);
    EXPECT_EQ(control.GetLine(0, 1023), path);
    EXPECT_EQ(control.GetLine(1, 1023), "/b.gif");
}

TEST(QtTextControl, ShiftEnterInTheUploadListEndsALine) {
    QPlainTextEdit edit;
    QtTextControl::SetUpUploadList(edit);
    edit.show();
    QtTextControl control(edit);
    QTest::keyClicks(&edit, "/a.gif");
    // By itself the editor answers Shift+Return with a line separator inside the same paragraph,
    // which would leave "/a.gif" and "/b.gif" in one line for anyone counting paragraphs.
    QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&edit, "/b.gif");
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, "/c.gif");
    EXPECT_EQ(control.GetText(), "/a.gif\r\n/b.gif\r\n/c.gif");
    EXPECT_EQ(control.GetLineCount(), 3);
    EXPECT_EQ(control.GetLine(1, 1023), "/b.gif");
}

TEST(QtTextControl, StatusLogKeepsItsCaretAtTheEndAndScrollsThere) {
    QPlainTextEdit edit;
    QtTextControl::SetUpStatusLog(edit);
    edit.resize(300, 100);
    edit.show();
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_EQ(edit.lineWrapMode(), QPlainTextEdit::NoWrap);

    QtTextControl control(edit);
    StatusLog log(control);
    for (int i = 0; i < 300; ++i) {
        // The 200 dots make each line far wider than the 300 pixel editor, so the horizontal
        // scroll bar has somewhere to go.
        log.Append(LineText(i) + std::string(200, '.') + "\r\n");
    }
    // Moves the view to the top and far right, so the next append has to bring it back in both
    // directions.
    edit.verticalScrollBar()->setValue(0);
    edit.horizontalScrollBar()->setValue(edit.horizontalScrollBar()->maximum());
    log.Append("short\r\n");
    QApplication::processEvents();

    // The one extra is the empty line after the last line end, which puts "short" at LineLimit -
    // 1.
    EXPECT_EQ(control.GetLineCount(), StatusLog::LineLimit + 1);
    EXPECT_EQ(control.GetLine(StatusLog::LineLimit - 1, 1023), "short");
    EXPECT_FALSE(edit.textCursor().hasSelection());
    EXPECT_TRUE(edit.textCursor().atEnd());
    // The editor's vertical bar counts in lines, so a value this high means that the view is near
    // the end.
    EXPECT_GT(edit.verticalScrollBar()->value(), 240);
    EXPECT_TRUE(edit.viewport()->rect().contains(edit.cursorRect()));
    EXPECT_EQ(edit.horizontalScrollBar()->value(), 0);
}

// The edits of the log give the texts that reading, changing and setting the whole text gives,
// and change the document only at the line they touch, however long it is.
TEST(QtTextControl, LogEditsChangeOnlyTheLineTheyTouch) {
    enum class Edit { Append, RemoveFirst, RemoveLast };
    struct Case {
        std::string before;
        Edit edit;
        std::string text; // appended
    };
    const Case cases[] = {
        {"", Edit::Append, "one\r\n"},
        {"a\r\nb", Edit::Append, "c\r\nd\re\nf\r\n"},
        {"a\r\n", Edit::Append, "L\u2028M\r\n"},
        {"", Edit::RemoveFirst, ""},
        {"one", Edit::RemoveFirst, ""},
        {"one\r\ntwo\r\n", Edit::RemoveFirst, ""},
        {"\r\n\r\n", Edit::RemoveFirst, ""},
        {"", Edit::RemoveLast, ""},
        {"one", Edit::RemoveLast, ""},
        {"one\r\n", Edit::RemoveLast, ""},
        {"one\r\ntwo\r\n", Edit::RemoveLast, ""},
        {"one\r\ntwo", Edit::RemoveLast, ""},
        {"\r\n\r\n", Edit::RemoveLast, ""},
    };
    QPlainTextEdit edit;
    QPlainTextEdit wholeTextEdit;
    for (QPlainTextEdit* editor : {&edit, &wholeTextEdit}) {
        QtTextControl::SetUpStatusLog(*editor);
    }
    QtTextControl control(edit);
    QtTextControl wholeText(wholeTextEdit);
    const std::string longLog = Lines(5000);
    for (const Case& c : cases) {
        for (const std::string& head : {std::string(), longLog}) {
            // The case's own lines must lie where the edit works: in front of the long log when
            // the first line goes, behind it otherwise.
            const std::string before =
                c.edit == Edit::RemoveFirst ? c.before + head : head + c.before;
            control.SetText(before);
            wholeText.SetText(before);
            int changed = 0;
            // Connected only after SetText, so that filling the editor is not counted. It refers
            // to this round's `changed` and therefore has to be disconnected before the round
            // ends.
            const auto connection =
                QObject::connect(edit.document(), &QTextDocument::contentsChange,
                                 [&](int, int removed, int added) { changed += removed + added; });
            switch (c.edit) {
            case Edit::Append:
                control.AppendText(c.text);
                // Naming the base class bypasses QtTextControl's own version, so the second editor
                // gets the general edit as the measure for the first.
                wholeText.TextControl::AppendText(c.text);
                break;
            case Edit::RemoveFirst:
                control.RemoveFirstLine();
                wholeText.TextControl::RemoveFirstLine();
                break;
            case Edit::RemoveLast:
                control.RemoveLastLine();
                wholeText.TextControl::RemoveLastLine();
                break;
            }
            QObject::disconnect(connection);
            const char* length = head.empty() ? "short" : "long";
            // Compared inside EXPECT_TRUE, so a failure prints the case and not two texts of 5000
            // lines.
            EXPECT_TRUE(control.GetText() == wholeText.GetText()) << c.before << " " << length;
            EXPECT_EQ(control.GetLineCount(), wholeText.GetLineCount())
                << c.before << " " << length;
            // A line of the long log has at most 26 characters, so 40 leaves room for one line and
            // its end, while setting the whole text again would change more than 100000.
            EXPECT_LE(changed, 40) << c.before << " " << length;
        }
    }
}

} // namespace
