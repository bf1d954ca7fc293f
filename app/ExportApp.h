#pragma once

#include <QApplication>

// The application: it runs the main dialog modally and ends when the dialog ends. Its
// name, and so the caption of every message box, is the executable's file name.
class CExportApp : public QApplication {
public:
    CExportApp(int& argc, char** argv);

    // Runs the main dialog until Exit or Escape ends it. False: the program has no event
    // loop of its own beyond the dialog's.
    bool InitInstance();
};
