#pragma once

#include "ExportRoutine.h"
#include "SessionDesktop.h"

#include <memory>

struct ExportJob;

// The platform of one export run, composed in this one place for every way a run is made
// (the dialog, the headless mode, the bench): the posix clock, file system and thread
// priority, libcurl's internet and, when the job takes its own captures, the session's
// desktop on the run's behalf. Made on the worker thread that uses it.
class RunPlatform {
public:
    RunPlatform(ExportJob& job, DesktopSession& session);
    ~RunPlatform();
    RunPlatform(const RunPlatform&) = delete;
    RunPlatform& operator=(const RunPlatform&) = delete;

    const ExportPlatform& Platform() const { return platform; }
    // The own capture's desktop; null when the job takes no captures or there is no display.
    Desktop* CaptureDesktop() const { return platform.desktop; }

private:
    struct Parts;

    const DesktopRun run; // the desktop's view of the job: its stop and its log
    std::unique_ptr<Parts> parts;
    std::unique_ptr<SessionDesktop> desktop;
    ExportPlatform platform;
};
