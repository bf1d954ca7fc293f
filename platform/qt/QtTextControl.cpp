#include "QtTextControl.h"

#include "Utf8.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <optional>

namespace {

QString FromCore(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToCore(const QString& text) {
    return text.toStdString();
}

// The core's text as the editor's paragraphs. A lone carriage return or line feed becomes a
// line break as well, the editor having no way to show it otherwise, and so does a line
// separator: every line this control writes is a paragraph of its own.
QString EditorText(const std::string& text) {
    QString plain = FromCore(text);
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return plain;
}

// The logical lines: one per paragraph, and a line break inside a paragraph (Shift+Enter)
// ends a line too.
QStringList Lines(const QPlainTextEdit& edit) {
    QStringList lines;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        lines += block.text().split(QChar::LineSeparator);
    }
    return lines;
}

// Cuts `line` to at most `maxLength` bytes without splitting a character.
std::string CutLine(const std::string& line, int maxLength) {
    return std::string(CutUtf8Line(line, static_cast<std::size_t>(std::max(maxLength, 0))));
}

// The editor position of byte offset `offset` of the core's text, where "\r\n" is one
// position.
int EditorPosition(const std::string& text, int offset) {
    const auto end = static_cast<std::size_t>(std::clamp(offset, 0, static_cast<int>(text.size())));
    QString prefix = FromCore(text.substr(0, end));
    prefix.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return static_cast<int>(prefix.size());
}

} // namespace

QtTextControl::QtTextControl(QPlainTextEdit& edit) : edit(edit) {}

void QtTextControl::SetUpStatusLog(QPlainTextEdit& edit) {
    edit.setReadOnly(true);
    edit.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.setUndoRedoEnabled(false);
    edit.setTabChangesFocus(true);
}

void QtTextControl::SetUpUploadList(QPlainTextEdit& edit) {
    edit.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.setTabChangesFocus(true);
}

std::string QtTextControl::GetText() const {
    return ToCore(Lines(edit).join(QStringLiteral("\r\n")));
}

void QtTextControl::SetText(const std::string& text) {
    edit.setPlainText(EditorText(text));
}

int QtTextControl::GetLineCount() const {
    // A read-only editor holds only what this control wrote, a paragraph a line; one the user
    // types in may also break a line inside a paragraph (Shift+Enter).
    return edit.isReadOnly() ? edit.document()->blockCount() : static_cast<int>(Lines(edit).size());
}

std::string QtTextControl::GetLine(int index, int maxLength) const {
    const QStringList lines = Lines(edit);
    return index >= 0 && index < lines.size() ? CutLine(ToCore(lines[index]), maxLength)
                                              : std::string();
}

std::vector<std::string> QtTextControl::GetLines(int maxLength) const {
    std::vector<std::string> lines;
    for (const QString& line : Lines(edit)) {
        lines.push_back(CutLine(ToCore(line), maxLength));
    }
    return lines;
}

void QtTextControl::SetSelection(int start, int end) {
    // The text is read only for a position inside it.
    std::optional<std::string> text;
    const auto position = [&](int offset) {
        if (offset == EndOfText) {
            return edit.document()->characterCount() - 1;
        }
        if (!text) {
            text = GetText();
        }
        return EditorPosition(*text, offset);
    };
    QTextCursor cursor(edit.document());
    cursor.setPosition(position(start));
    cursor.setPosition(position(end), QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
}

void QtTextControl::ScrollCaretIntoView() {
    edit.ensureCursorVisible();
}

// The edits below touch only the paragraphs at the ends of the document, whatever its length.

void QtTextControl::AppendText(const std::string& text) {
    QTextCursor end(edit.document());
    end.movePosition(QTextCursor::End);
    end.insertText(EditorText(text));
}

void QtTextControl::RemoveFirstLine() {
    if (edit.document()->blockCount() < 2) {
        return;
    }
    QTextCursor first(edit.document());
    first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    first.removeSelectedText();
}

void QtTextControl::RemoveLastLine() {
    // A text that ends with a line break ends with an empty paragraph: the line before it
    // goes, and the one it leaves empty ends the text.
    QTextBlock last = edit.document()->lastBlock();
    if (last.text().isEmpty() && last.previous().isValid()) {
        last = last.previous();
    }
    QTextCursor cursor(edit.document());
    cursor.setPosition(last.position());
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}
