#pragma once

#include "MainDlg.h"
#include "MemoryRegistry.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Answers the main dialog's message boxes: records every text and gives the next scripted
// answer, or OK and No when none is left.
struct MessageScript {
    std::vector<std::string> shown;
    std::deque<MessageAnswer> answers;

    MessageAnswer Answer(const std::string& text, MessageButtons buttons) {
        shown.push_back(text);
        if (!answers.empty()) {
            const MessageAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }
};

// An export routine that only follows the run-state protocol: running at once, and idle
// after a stop request, unless `holdAfterStop` keeps it "finishing its export".
struct FakeRoutine {
    std::atomic<int> runs{0};
    std::atomic<bool> holdAfterStop{false};

    RoutineFunction Function() {
        return [this](ExportJob* job) {
            ++runs;
            job->routineState = RoutineRunning;
            while (job->routineState != RoutineStopRequested || holdAfterStop) {
                QThread::msleep(1);
            }
            job->routineState = RoutineIdle;
            return 0;
        };
    }
};

// Runs `action` once on the first widget of kind W that `current` returns (the active modal
// widget or the open pop-up menu), polling from the event loop that a modal call runs.
inline QObject& PendingSteps() {
    static QObject steps;
    return steps;
}

// Drops the steps still waiting for their widget, so that none outlives a failed test.
inline void CancelPendingSteps() {
    qDeleteAll(PendingSteps().children());
}

template <class W>
void WhenShown(std::function<QWidget*()> current, std::function<void(W&)> action) {
    auto* timer = new QTimer(&PendingSteps());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, current, action] {
        if (auto* widget = dynamic_cast<W*>(current())) {
            timer->stop();
            timer->deleteLater();
            action(*widget);
        }
    });
    timer->start();
}

template <class W> void WhenModal(std::function<void(W&)> action) {
    WhenShown<W>([] { return QApplication::activeModalWidget(); }, std::move(action));
}

template <class W> void WhenPopup(std::function<void(W&)> action) {
    WhenShown<W>([] { return QApplication::activePopupWidget(); }, std::move(action));
}
