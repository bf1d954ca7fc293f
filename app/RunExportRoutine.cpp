#include "RunExportRoutine.h"

#include "CurlInternet.h"
#include "ExportRoutine.h"
#include "PosixClock.h"
#include "X11Desktop.h"

int RunExportRoutine(ExportJob* job) {
    PosixClock clock;
    CurlInternet internet;
    // Each thread holds its own display connection; without a display the own capture does
    // nothing.
    const std::unique_ptr<X11Desktop> desktop = X11Desktop::Open();
    return ExportRoutine(job, ExportPlatform{clock, internet, desktop.get()});
}
