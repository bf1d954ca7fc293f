#include "QtStatusLogView.h"

#include "StatusLogText.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace {

QString Paragraph(const std::string& line) {
    QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// The changed lines and the tail as the editor's paragraphs, joined by the line feeds that
// the cursor turns into paragraph breaks.
QString Paragraphs(const StatusLogText::Changes& changes) {
    QString text;
    for (const std::string& line : changes.lines) {
        text += Paragraph(line) + QLatin1Char('\n');
    }
    return text + Paragraph(changes.tail);
}

// The editor position of byte `offset` of the log's text, where "\r\n" is one position.
int EditorPosition(const QTextDocument& document, int offset) {
    if (offset == TextControl::EndOfText) {
        return document.characterCount() - 1;
    }
    QString text = document.toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray bytes = text.toUtf8();
    const qsizetype end = std::clamp<qsizetype>(offset, 0, bytes.size());
    QString prefix = QString::fromUtf8(bytes.left(end));
    prefix.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return static_cast<int>(prefix.size());
}

} // namespace

QtStatusLogView::QtStatusLogView(QPlainTextEdit& edit, StatusLogText& text)
    : edit(edit), text(text) {
    pending.setSingleShot(true);
    connect(&pending, &QTimer::timeout, this, &QtStatusLogView::Refresh);
    // Called by a writer under the text's lock: a posted call, dropped should this view be
    // gone by the time it arrives.
    text.SetChangeNotice([this] {
        QMetaObject::invokeMethod(this, &QtStatusLogView::Schedule, Qt::QueuedConnection);
    });
    Refresh();
}

QtStatusLogView::~QtStatusLogView() {
    text.SetChangeNotice({});
}

void QtStatusLogView::Schedule() {
    if (pending.isActive()) {
        return;
    }
    const auto interval = static_cast<qint64>(RefreshInterval.count());
    const qint64 since = sinceRefresh.isValid() ? sinceRefresh.elapsed() : interval;
    if (since >= interval) {
        Refresh();
    } else {
        pending.start(static_cast<int>(interval - since));
    }
}

void QtStatusLogView::Refresh() {
    pending.stop();
    sinceRefresh.start();
    const std::optional<StatusLogText::Changes> changes = text.TakeChanges();
    if (!changes) {
        return;
    }
    QTextDocument& document = *edit.document();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // Every paragraph but the last is a complete line of the text.
    const std::int64_t complete = document.blockCount() - 1;
    const auto dropped = static_cast<int>(std::min(changes->firstLine - shownFirstLine, complete));
    if (dropped > 0) {
        cursor.setPosition(document.findBlockByNumber(dropped).position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    shownFirstLine = changes->firstLine;
    const auto kept = static_cast<int>(changes->changedFrom - shownFirstLine);
    cursor.setPosition(document.findBlockByNumber(kept).position());
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.insertText(Paragraphs(*changes));
    cursor.endEditBlock();
    if (changes->selection) {
        QTextCursor selection(&document);
        selection.setPosition(EditorPosition(document, changes->selection->first));
        selection.setPosition(EditorPosition(document, changes->selection->second),
                              QTextCursor::KeepAnchor);
        edit.setTextCursor(selection);
    }
    if (changes->scrollCaretIntoView) {
        edit.ensureCursorVisible();
    }
}
