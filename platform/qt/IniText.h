#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

// The text of an INI file holding `values` ("key" in [General], "section/key" in its
// section) as QSettings reads it back: texts, byte arrays (as "@ByteArray(...)"), lists of
// texts and numbers. Values of any other type (read from an edited file, never set by this
// program) are left out.
QByteArray IniText(const QMap<QString, QVariant>& values);
