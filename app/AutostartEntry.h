#pragma once

#include <QString>

// The desktop's autostart entry of the program ($XDG_CONFIG_HOME/autostart/vellicor.desktop,
// ~/.config/autostart/ when the variable is unset): the session starts the program hidden in
// the notification area at login while it exists.
namespace AutostartEntry {

QString Path();
bool Exists();
// Writes the entry for `program`, started with --minimized; false when it could not be
// written completely.
bool Write(const QString& program);
// False when an entry is still there afterwards.
bool Remove();
// `program` as one argument of a desktop entry's Exec key.
QString ExecArgument(const QString& program);

} // namespace AutostartEntry
