#pragma once

// Process exit codes of a headless run.
inline constexpr int HeadlessStopped = 0;
// The saved settings do not pass Start's checks, or need what a headless run lacks.
inline constexpr int HeadlessRefused = 2;

// Runs the export routine from the saved settings without a window: every status-log line
// goes to standard output, every message to standard error. SIGTERM, SIGINT and SIGHUP stop
// the routine as Stop does, and the run ends once it has finished its current update. A
// standard output that is closed or not read never holds the routine up. Needs the
// application object, and no display.
int RunHeadless();
