#pragma once

#include <memory>
#include <string>

class Desktop;
class TextControl;
struct ExportJob;
struct MainDlgSettings;

// The desktop of the own screen capture: a connection to the display, made on the thread
// that uses it; null when there is no display.
std::unique_ptr<Desktop> OpenDesktop();

// The thread procedure of an export run: makes the routine's clock, internet session and
// desktop on the worker thread that uses them, then runs the export routine on `job` until it
// is told to stop. Returns the routine's exit code.
int RunExportRoutine(ExportJob* job);

// Tries the FTP fields of `settings` as an upload of the export run would use them, on the
// calling thread, narrating each step in `statusLog`. Returns the message that sums it up.
std::string RunConnectionTest(const MainDlgSettings& settings, TextControl& statusLog);
