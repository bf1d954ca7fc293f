#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>

class QPlainTextEdit;
class StatusLogText;

// Shows the status log's text in a plain-text editor of the dialog. The editor is brought up
// to date on its own thread from the text's record of changes: at once for the first change
// after a quiet spell, otherwise at most every RefreshInterval, many lines in one edit, with
// the caret put at the end and scrolled into view once. The writers of the text only post a
// wake-up; nothing they do waits for this thread.
//
// Made, used and destroyed on the editor's thread, with the editor empty and the text not
// shown by another view; `text` and `edit` must outlive it. Each
// line of the text is one paragraph of the editor (a lone carriage return or line feed in it
// shows as a line break inside the paragraph).
class QtStatusLogView : public QObject {
public:
    static constexpr std::chrono::milliseconds RefreshInterval{50};

    QtStatusLogView(QPlainTextEdit& edit, StatusLogText& text);
    ~QtStatusLogView() override;

    QtStatusLogView(const QtStatusLogView&) = delete;
    QtStatusLogView& operator=(const QtStatusLogView&) = delete;

    // Brings the editor up to date now.
    void Refresh();

private:
    void Schedule();

    QPlainTextEdit& edit;
    StatusLogText& text;
    QTimer pending;
    QElapsedTimer sinceRefresh;
    std::int64_t shownFirstLine = 0; // the number of the editor's first paragraph
};
