#pragma once

#include <string>

class TextControl;
struct ExportJob;
struct MainDlgSettings;

// The thread procedure of an export run in the session this program runs in: makes the run's
// platform (RunPlatform) on the worker thread that uses it, then runs the export routine on
// `job` until it is told to stop. Returns the routine's exit code.
int RunExportRoutine(ExportJob* job);

// Tries the FTP fields of `settings` as an upload of the export run would use them, on the
// calling thread, narrating each step in `statusLog`. Returns the message that sums it up.
std::string RunConnectionTest(const MainDlgSettings& settings, TextControl& statusLog);
