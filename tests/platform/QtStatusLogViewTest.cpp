#include "QtStatusLogView.h"

#include "QtTextControl.h"
#include "StatusLog.h"
#include "StatusLogText.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The log's text as the editor's plain text gives it: a paragraph a line, and a lone carriage
// return, shown as a break inside its paragraph, a line feed too.
QString Shown(const StatusLogText& text) {
    QString shown = QString::fromStdString(text.GetText());
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// Lines of the kind an upload of missing files writes, outside the line limit.
void WriteFailedStore(StatusLog& log, int file) {
    const std::string name = "missing-" + std::to_string(file) + ".gif";
    log.AppendPlain("ZIDUREZ: Uploading " + name + "...\r\n");
    log.ReplaceLastLinePlain("ZIDUREZ: Failed to store " + name +
                             " on server. [2: The system cannot find the file specified.]\r\n");
    log.AppendPlain(std::string(87, '-') + "\r\n");
}

// Runs the event loop inside a modal message box, as the dialog does while it asks the user
// something, until `done` holds.
void SitInMessageBoxUntil(const std::function<bool()>& done) {
    QMessageBox box(QMessageBox::Warning, "Vellicor for Korvane", "Waiting", QMessageBox::Ok);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
        if (done()) {
            box.accept();
        }
    });
    poll.start(5);
    box.exec();
}

// Serves the event loop until the editor shows `expected`; false when it does not within 20 s.
bool EditorShows(const QPlainTextEdit& edit, const std::function<QString()>& expected) {
    return QTest::qWaitFor([&] { return edit.toPlainText() == expected(); }, 20000);
}

struct ShownLog {
    ShownLog() {
        QtTextControl::SetUpStatusLog(edit);
        edit.resize(300, 100);
        edit.show();
    }
    QPlainTextEdit edit;
    StatusLogText text;
    QtStatusLogView view{edit, text};
    StatusLog log{text};

    bool UpToDate() const {
        return EditorShows(edit, [this] { return Shown(text); });
    }
};

// The editor catches up by itself, dropping old lines and replacing the last one in place,
// and ends with the caret at the end in view, whatever the user had scrolled to.
TEST(QtStatusLogView, EditorFollowsTheTextWithTheCaretAtTheEnd) {
    ShownLog shown;
    for (int i = 0; i < 400; ++i) {
        shown.log.Append("line " + std::to_string(i) + std::string(200, '.') + "\r\n");
    }
    for (int file = 0; file < 600; ++file) {
        WriteFailedStore(shown.log, file);
    }
    shown.log.AppendPlain("a lone\rcarriage return and\nline feed\r\n");
    shown.log.Append("last\r\n");
    ASSERT_TRUE(shown.UpToDate()) << shown.edit.toPlainText().toStdString();
    EXPECT_EQ(shown.edit.document()->blockCount(), StatusLog::HeldLines + 1);

    shown.edit.verticalScrollBar()->setValue(0);
    shown.edit.horizontalScrollBar()->setValue(shown.edit.horizontalScrollBar()->maximum());
    shown.log.ReplaceLastLine("short\r\n");
    ASSERT_TRUE(shown.UpToDate()) << shown.edit.toPlainText().toStdString();
    EXPECT_EQ(shown.edit.document()->lastBlock().previous().text(), "short");
    EXPECT_FALSE(shown.edit.textCursor().hasSelection());
    EXPECT_TRUE(shown.edit.textCursor().atEnd());
    EXPECT_GT(shown.edit.verticalScrollBar()->value(), 900);
    EXPECT_TRUE(shown.edit.viewport()->rect().contains(shown.edit.cursorRect()));
    EXPECT_EQ(shown.edit.horizontalScrollBar()->value(), 0);

    shown.text.SetText("new\r\ntext");
    EXPECT_TRUE(EditorShows(shown.edit, [] { return QString("new\ntext"); }));
}

// While the user interface is blocked, the writer goes on at its own pace; the longest it
// waited for the editor's thread stays far below the block.
TEST(QtStatusLogView, WriterNeverWaitsForABlockedUserInterface) {
    ShownLog shown;
    std::atomic<int> written{0};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int file = 0; !stop; ++file) {
            WriteFailedStore(shown.log, file % 300);
            ++written;
        }
    });
    const auto blockFor = [&](std::chrono::milliseconds least, int moreStores) {
        const int before = written;
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + 60s;
        while (
            (std::chrono::steady_clock::now() < start + least || written < before + moreStores) &&
            std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        return written - before;
    };
    QTest::qWait(200);
    // Blocked for 2 s, and until the writer has stored another thousand files.
    const int duringBlock = blockFor(2s, 1000);
    stop = true;
    writer.join();

    EXPECT_GE(duringBlock, 1000);
    EXPECT_LT(shown.text.LongestWait(), 1s);
    // A message box's event loop brings the editor up to date as the dialog's own does.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    SitInMessageBoxUntil([&] {
        return shown.edit.toPlainText() == Shown(shown.text) ||
               std::chrono::steady_clock::now() > deadline;
    });
    EXPECT_EQ(shown.edit.toPlainText(), Shown(shown.text));
    EXPECT_LE(shown.edit.document()->blockCount(), StatusLog::HeldLines + 1);
}

} // namespace
