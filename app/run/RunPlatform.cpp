#include "RunPlatform.h"

#include "CurlInternet.h"
#include "ExportJob.h"
#include "OwnCapture.h"
#include "PosixClock.h"
#include "PosixFileAccess.h"
#include "PosixThreadPriorityControl.h"

struct RunPlatform::Parts {
    PosixClock clock;
    PosixFileAccess files;
    PosixThreadPriorityControl threads;
    CurlInternet internet;
};

namespace {

// Only the own capture uses the desktop: a run without it holds no connection to the display.
std::unique_ptr<SessionDesktop> CaptureDesktopOf(const ExportJob& job, DesktopSession& session,
                                                 const DesktopRun& run) {
    return job.captureEnabled == 1 ? session.OpenSessionDesktop(&run) : nullptr;
}

} // namespace

RunPlatform::RunPlatform(ExportJob& job, DesktopSession& session)
    : run(DesktopRunOf(job)), parts(std::make_unique<Parts>()),
      desktop(CaptureDesktopOf(job, session, run)),
      platform{parts->clock, parts->files, parts->threads, parts->internet, desktop.get()} {}

RunPlatform::~RunPlatform() = default;
