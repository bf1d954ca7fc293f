#include "RunExportRoutine.h"

#include "ConnectionTest.h"
#include "CurlInternet.h"
#include "MainDlgSettings.h"
#include "PosixClock.h"
#include "RunPlatform.h"
#include "StatusLog.h"
#include "StatusLogFile.h"
#include "SystemSession.h"

int RunExportRoutine(ExportJob* job) {
    SystemSession session;
    const RunPlatform platform(*job, session);
    return ExportRoutine(job, platform.Platform());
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
