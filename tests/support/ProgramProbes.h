#pragma once

// Looks at a running program from outside, as a person's tools would: the GIF files it
// published, and its windows through xdotool.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gif_lib.h>
#include <optional>

// The number of pictures giflib decodes from the file; none when it does not decode.
inline std::optional<int> GifImageCount(const QString& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.toLocal8Bit().constData(), &error);
    if (gif == nullptr) {
        return std::nullopt;
    }
    const bool decoded = DGifSlurp(gif) == GIF_OK;
    const int count = gif->ImageCount;
    DGifCloseFile(gif, &error);
    return decoded ? std::optional<int>(count) : std::nullopt;
}

inline QString Xdotool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("/usr/bin/xdotool"), arguments);
    xdotool.waitForFinished(30000);
    return QString::fromLocal8Bit(xdotool.readAllStandardOutput()).trimmed();
}

inline QStringList VisibleWindows(const QStringList& search) {
    const QString found = Xdotool(QStringList{"search", "--onlyvisible"} + search);
    return found.isEmpty() ? QStringList() : found.split('\n');
}
