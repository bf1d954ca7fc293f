#pragma once

#include <QIcon>

// Icon resources of the program.
inline constexpr int IconApplication = 128; // the program's picture; the export runs
inline constexpr int IconIdle = 134;        // the same, crossed out: no export runs
inline constexpr int IconWarning = 135;     // the same with a warning mark: the last update failed

// The icon `iconId` in its 32 x 32 and 16 x 16 forms; a null icon for an unknown id.
QIcon LoadIconResource(int iconId);
