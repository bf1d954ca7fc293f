#include "QtTextControl.h"

#include "ThreadHandOver.h"
#include "Utf8.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace {

// Released when its request has run, or when the request was dropped unrun because the
// editor went away.
class Completion {
public:
    void Finish() {
        const std::lock_guard lock(mutex);
        finished = true;
        done.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex);
        done.wait(lock, [this] { return finished; });
    }

private:
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

const QEvent::Type RequestEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class RequestEvent : public QEvent {
public:
    RequestEvent(std::function<void(QPlainTextEdit&)> work, std::shared_ptr<Completion> completion)
        : QEvent(RequestEventType), work(std::move(work)), completion(std::move(completion)) {}
    // Qt deletes a posted event after delivery and drops the undelivered events of a
    // destroyed receiver; either way the caller goes on.
    ~RequestEvent() override {
        AnnounceTakeOver(this);
        completion->Finish();
    }

    void Run(QPlainTextEdit& edit) const { work(edit); }

private:
    std::function<void(QPlainTextEdit&)> work;
    std::shared_ptr<Completion> completion;
};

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

// The editor's side of the control: a receiver object on the editor's thread, owned by the
// editor, and cleared under the mutex when the editor goes so that no request is posted to
// it afterwards.
struct QtTextControl::Channel {
    std::mutex mutex;
    QPlainTextEdit* edit = nullptr;
    QObject* receiver = nullptr;
};

namespace {

class RequestReceiver : public QObject {
public:
    RequestReceiver(QPlainTextEdit& edit, std::shared_ptr<QtTextControl::Channel> channel)
        : QObject(&edit), edit(edit), channel(std::move(channel)) {}
    ~RequestReceiver() override {
        const std::lock_guard lock(channel->mutex);
        channel->edit = nullptr;
        channel->receiver = nullptr;
    }

protected:
    bool event(QEvent* event) override {
        AnnounceTakeOver(event);
        if (event->type() != RequestEventType) {
            return QObject::event(event);
        }
        static_cast<RequestEvent*>(event)->Run(edit);
        return true;
    }

private:
    QPlainTextEdit& edit;
    std::shared_ptr<QtTextControl::Channel> channel;
};

} // namespace

QtTextControl::QtTextControl(QPlainTextEdit& edit) : channel(std::make_shared<Channel>()) {
    channel->edit = &edit;
    channel->receiver = new RequestReceiver(edit, channel);
}

QtTextControl::~QtTextControl() {
    std::unique_lock lock(channel->mutex);
    QObject* receiver = channel->receiver;
    lock.unlock();
    delete receiver;
}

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

void QtTextControl::OnEditorThread(const std::function<void(QPlainTextEdit&)>& work) const {
    std::unique_lock lock(channel->mutex);
    if (!channel->receiver) {
        return;
    }
    if (QThread::currentThread() == channel->receiver->thread()) {
        QPlainTextEdit& edit = *channel->edit;
        lock.unlock();
        work(edit);
        return;
    }
    auto completion = std::make_shared<Completion>();
    auto* request = new RequestEvent(work, completion);
    AnnounceHandOver(request);
    QCoreApplication::postEvent(channel->receiver, request);
    lock.unlock();
    completion->Wait();
}

std::string QtTextControl::GetText() const {
    std::string text;
    OnEditorThread(
        [&](QPlainTextEdit& edit) { text = ToCore(Lines(edit).join(QStringLiteral("\r\n"))); });
    return text;
}

void QtTextControl::SetText(const std::string& text) {
    OnEditorThread([&](QPlainTextEdit& edit) { edit.setPlainText(EditorText(text)); });
}

int QtTextControl::GetLineCount() const {
    int count = 0;
    // A read-only editor holds only what this control wrote, a paragraph a line; one the user
    // types in may also break a line inside a paragraph (Shift+Enter).
    OnEditorThread([&](QPlainTextEdit& edit) {
        count = edit.isReadOnly() ? edit.document()->blockCount()
                                  : static_cast<int>(Lines(edit).size());
    });
    return count;
}

std::string QtTextControl::GetLine(int index, int maxLength) const {
    std::string line;
    OnEditorThread([&](QPlainTextEdit& edit) {
        const QStringList lines = Lines(edit);
        if (index >= 0 && index < lines.size()) {
            line = CutLine(ToCore(lines[index]), maxLength);
        }
    });
    return line;
}

std::vector<std::string> QtTextControl::GetLines(int maxLength) const {
    std::vector<std::string> lines;
    OnEditorThread([&](QPlainTextEdit& edit) {
        for (const QString& line : Lines(edit)) {
            lines.push_back(CutLine(ToCore(line), maxLength));
        }
    });
    return lines;
}

void QtTextControl::SetSelection(int start, int end) {
    OnEditorThread([&](QPlainTextEdit& edit) {
        // The text is read only for a position inside it.
        std::optional<std::string> text;
        const auto position = [&](int offset) {
            if (offset == EndOfText) {
                return edit.document()->characterCount() - 1;
            }
            if (!text) {
                text = ToCore(Lines(edit).join(QStringLiteral("\r\n")));
            }
            return EditorPosition(*text, offset);
        };
        QTextCursor cursor(edit.document());
        cursor.setPosition(position(start));
        cursor.setPosition(position(end), QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
    });
}

void QtTextControl::ScrollCaretIntoView() {
    OnEditorThread([](QPlainTextEdit& edit) { edit.ensureCursorVisible(); });
}

// The edits below touch only the paragraphs at the ends of the document, whatever its length.

void QtTextControl::AppendText(const std::string& text) {
    OnEditorThread([&](QPlainTextEdit& edit) {
        QTextCursor end(edit.document());
        end.movePosition(QTextCursor::End);
        end.insertText(EditorText(text));
    });
}

void QtTextControl::RemoveFirstLine() {
    OnEditorThread([](QPlainTextEdit& edit) {
        if (edit.document()->blockCount() < 2) {
            return;
        }
        QTextCursor first(edit.document());
        first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        first.removeSelectedText();
    });
}

void QtTextControl::RemoveLastLine() {
    OnEditorThread([](QPlainTextEdit& edit) {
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
    });
}
