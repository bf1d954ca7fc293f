#include "XSessionProbes.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QWidget>

namespace {

QString XwininfoOf(const QString& windowId) {
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("/usr/bin/xwininfo"), {"-id", windowId});
    xwininfo.waitForFinished(10000);
    return QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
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
    QProcess process;
    process.start(QStringLiteral("/usr/bin/xdotool"), arguments);
    const QDeadlineTimer deadline(30000);
    while (!process.waitForFinished(10)) {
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
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool ClickAt(QPoint point, int button, int repeat) {
    return XdoTool({"mousemove", QString::number(point.x()), QString::number(point.y()), "click",
                    "--repeat", QString::number(repeat), "--delay", "80", QString::number(button)});
}

QRect XWindowRect(const QString& windowId) {
    QRect rect;
    for (const QString& line : XwininfoOf(windowId).split('\n')) {
        const QString field = line.section(':', 0, 0).trimmed();
        const int value = line.section(':', 1).trimmed().toInt();
        if (field == "Absolute upper-left X") {
            rect.moveLeft(value);
        } else if (field == "Absolute upper-left Y") {
            rect.moveTop(value);
        } else if (field == "Width") {
            rect.setWidth(value);
        } else if (field == "Height") {
            rect.setHeight(value);
        }
    }
    return rect;
}

QRect XWindowRect(const QWidget& window) {
    return XWindowRect(QString::number(window.winId()));
}

bool Viewable(const QWidget& window) {
    return XwininfoOf(QString::number(window.winId())).contains("Map State: IsViewable");
}

QRect ScreenRect(const QWidget& widget) {
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}
