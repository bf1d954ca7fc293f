/*
 * Runs xdotool and xwininfo as child processes and parses what xwininfo prints. Both go through
 * RunServingEvents, which alternates short waits with event processing, so event handlers of the
 * test may run before a probe returns. The rectangle and visibility helpers each take a fresh look
 * through LookAt, so two calls in a row may differ; ScreenRect asks Qt alone.
 */
#include "XSessionProbes.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QWidget>

namespace {

// Runs `program`, the UI thread serving its events meanwhile: a probe must not hold up what
// the test watches (the routine's hand-overs to this thread, the timers of the capture's host).
// False when it failed or did not finish within 30 s; `output` gets what it printed.
bool RunServingEvents(const QString& program, const QStringList& arguments,
                      QByteArray* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    const QDeadlineTimer deadline(30000);
    while (!process.waitForFinished(10)) {
        // waitForFinished also returns false for a process that is not running, such as one that
        // could not start; without this check the loop would go on until the deadline.
        if (process.state() == QProcess::NotRunning) {
            break;
        }
        if (deadline.hasExpired()) {
            process.kill();
            process.waitForFinished();
            return false;
        }
        QCoreApplication::processEvents();
    }
    if (output != nullptr) {
        *output = process.readAllStandardOutput();
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

QWidget* TrayIconWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0 &&
            widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

bool XdoTool(const QStringList& arguments) {
    return RunServingEvents(QStringLiteral("/usr/bin/xdotool"), arguments);
}

bool ClickAt(QPoint point, int button, int repeat) {
    // A single xdotool run moves the pointer and then clicks, with 80 ms between repeated clicks.
    return XdoTool({"mousemove", QString::number(point.x()), QString::number(point.y()), "click",
                    "--repeat", QString::number(repeat), "--delay", "80", QString::number(button)});
}

XWindowLook LookAt(const QString& windowId) {
    QByteArray info;
    // The result is not checked: without output no field matches, and the look keeps its empty
    // rectangle and `viewable` false.
    RunServingEvents(QStringLiteral("/usr/bin/xwininfo"), {"-id", windowId}, &info);
    XWindowLook look;
    for (const QString& line : QString::fromLocal8Bit(info).split('\n')) {
        // Splits at the first colon: "  Width: 640" gives the field "Width" and the value "640".
        const QString field = line.section(':', 0, 0).trimmed();
        const QString value = line.section(':', 1).trimmed();
        if (field == "Absolute upper-left X") {
            // moveLeft and moveTop keep the size, setWidth and setHeight keep the corner, so the
            // fields may come in any order.
            look.rect.moveLeft(value.toInt());
        } else if (field == "Absolute upper-left Y") {
            look.rect.moveTop(value.toInt());
        } else if (field == "Width") {
            look.rect.setWidth(value.toInt());
        } else if (field == "Height") {
            look.rect.setHeight(value.toInt());
        } else if (field == "Map State") {
            look.viewable = value == "IsViewable";
        }
    }
    return look;
}

XWindowLook LookAt(const QWidget& window) {
    return LookAt(QString::number(window.winId()));
}

QRect XWindowRect(const QString& windowId) {
    return LookAt(windowId).rect;
}

QRect XWindowRect(const QWidget& window) {
    return LookAt(window).rect;
}

bool Viewable(const QWidget& window) {
    return LookAt(window).viewable;
}

QRect ScreenRect(const QWidget& widget) {
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}
