#include "RunPlatform.h"

#include "CurlInternet.h"
#include "ExportJob.h"
#include "PosixClock.h"
#include "PosixFileAccess.h"
#include "PosixThreadPriorityControl.h"
#include "SessionDesktop.h"

struct RunPlatform::Parts {
    PosixClock clock;
    PosixFileAccess files;
    PosixThreadPriorityControl threads;
    CurlInternet internet;
};

namespace {

// The desktop only a run that captures needs: a display's connection is held no longer than
// that, and a run without one opens none.
std::unique_ptr<SessionDesktop> CaptureDesktopOf(const ExportJob& job, DesktopSession& session,
                                                 const DesktopRun& run) {
    return job.captureEnabled == 1 ? session.OpenSessionDesktop(&run) : nullptr;
}

} // namespace

RunPlatform::RunPlatform(const ExportJob& job, DesktopSession& session)
    : run(DesktopRunOf(job)), parts(std::make_unique<Parts>()),
      desktop(CaptureDesktopOf(job, session, run)),
      platform{parts->clock, parts->files, parts->threads, parts->internet, desktop.get()} {}

RunPlatform::~RunPlatform() = default;
