#pragma once

#include <QApplication>

// The application: it runs the main dialog modally and ends when the dialog ends. Its
// name, and so the caption of every message box, is the executable's file name.
class CExportApp : public QApplication {
public:
    CExportApp(int& argc, char** argv);

    // Runs the main dialog until Exit or Escape ends it; with `minimized` the dialog goes
    // to the notification area as soon as it is shown. Where another copy runs on this
    // display, that copy's dialog comes forward instead and this one ends at once. False:
    // the program has no event loop of its own beyond the dialog's.
    bool InitInstance(bool minimized = false);
};
