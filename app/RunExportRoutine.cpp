#include "RunExportRoutine.h"

#include "CurlInternet.h"
#include "ExportRoutine.h"
#include "PosixClock.h"
#include "SessionDesktop.h"

std::unique_ptr<Desktop> OpenDesktop() {
    return OpenSessionDesktop();
}

int RunExportRoutine(ExportJob* job) {
    PosixClock clock;
    CurlInternet internet;
    // Each thread holds its own desktop; without one the own capture does nothing.
    const std::unique_ptr<SessionDesktop> desktop = OpenSessionDesktop(job);
    return ExportRoutine(job, ExportPlatform{clock, internet, desktop.get()});
}
