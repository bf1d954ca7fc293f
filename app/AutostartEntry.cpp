#include "AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace AutostartEntry {

QString Path() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/vellicor.desktop");
}

bool Exists() {
    return QFileInfo::exists(Path());
}

QString ExecArgument(const QString& program) {
    QString argument = program;
    // A field code starts with %; a literal one is doubled.
    argument.replace('%', QStringLiteral("%%"));
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+,:@=-]+$"));
    if (!plain.match(argument).hasMatch()) {
        QString quoted;
        for (const QChar c : argument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') {
                quoted += '\\';
            }
            quoted += c;
        }
        argument = '"' + quoted + '"';
    }
    // The key's value is a string, whose own escape character is the backslash.
    return argument.replace('\\', QStringLiteral("\\\\"));
}

bool Write(const QString& program) {
    if (!QDir().mkpath(QFileInfo(Path()).path())) {
        return false;
    }
    QSaveFile file(Path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        return false;
    }
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Vellicor for Korvane\n"
                                         "Comment=Publishes a screen picture on the web\n"
                                         "Exec=%1 --minimized\n"
                                         "Icon=vellicor\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(ExecArgument(program));
    file.write(entry.toUtf8());
    return file.commit();
}

bool Remove() {
    return !Exists() || QFile::remove(Path());
}

} // namespace AutostartEntry
