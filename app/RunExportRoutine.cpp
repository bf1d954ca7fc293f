#include "RunExportRoutine.h"

#include "CurlInternet.h"
#include "ExportRoutine.h"
#include "PosixClock.h"
#include "X11Desktop.h"

std::unique_ptr<Desktop> OpenDesktop() {
    return X11Desktop::Open();
}

int RunExportRoutine(ExportJob* job) {
    PosixClock clock;
    CurlInternet internet;
    // Each thread holds its own display connection; without a display the own capture does
    // nothing.
    const std::unique_ptr<Desktop> desktop = OpenDesktop();
    return ExportRoutine(job, ExportPlatform{clock, internet, desktop.get()});
}
