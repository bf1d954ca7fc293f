#pragma once

#include <QByteArray>
#include <QString>
#include <string>

// Puts `text` in place of the settings file `path` whole: written to a new file beside it
// (beside the file a link leads to), flushed to the disk and renamed over it, so that a
// reader, a crash or a kill finds the old file or the new one. The new file keeps the old
// one's permissions (owner read and write for a new one). Writers take turns through
// "<path>.lock" and remove what a killed writer left. False when the
// file could not be replaced, which then stays as it was, with `failure` naming the file
// and the reason.
bool ReplaceSettingsFile(const QString& path, const QByteArray& text, std::string& failure);
