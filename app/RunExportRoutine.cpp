#include "RunExportRoutine.h"

#include "ConnectionTest.h"
#include "CurlInternet.h"
#include "ExportRoutine.h"
#include "MainDlgSettings.h"
#include "OwnCapture.h"
#include "PosixClock.h"
#include "PosixFileAccess.h"
#include "PosixThreadPriorityControl.h"
#include "SessionDesktop.h"
#include "StatusLog.h"
#include "StatusLogFile.h"

std::unique_ptr<Desktop> OpenDesktop() {
    return OpenSessionDesktop();
}

int RunExportRoutine(ExportJob* job) {
    PosixClock clock;
    PosixFileAccess files;
    PosixThreadPriorityControl threads;
    CurlInternet internet;
    // Each thread holds its own desktop; without one the own capture does nothing.
    const DesktopRun run = DesktopRunOf(*job);
    const std::unique_ptr<SessionDesktop> desktop = OpenSessionDesktop(&run);
    return ExportRoutine(job, ExportPlatform{clock, files, threads, internet, desktop.get()});
}

std::string RunConnectionTest(const MainDlgSettings& settings, TextControl& statusLog) {
    CurlInternet internet;
    PosixClock clock;
    CConnectionTest test(internet);
    test.remoteLocation = settings.remoteLocation;
    test.login = settings.ftpLogin;
    test.password = settings.ftpPassword;
    // The flags as Start hands them to the routine.
    test.passiveMode = settings.ftpMode != 0 ? 1 : 0;
    test.useTempFile = settings.uploadViaTempFile != 0 ? 1 : 0;
    // The test's lines are kept on disk as a run's are.
    StatusLogFile file(StatusLogFile::DefaultPath(),
                       [&clock] { return clock.LocalTime(clock.Now()); });
    StatusLog log(statusLog, &file);
    std::string summary;
    test.Run(log, summary);
    return summary;
}
