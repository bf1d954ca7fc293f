#pragma once

// A whole run of the export routine on the real platform: one update of a small capture,
// published to the job's remote location, then Stop.
#include "CurlInternet.h"
#include "ExportJob.h"
#include "ExportRoutine.h"
#include "ImageFixtures.h"
#include "MemoryTextControl.h"
#include "PosixClock.h"
#include "PosixFileAccess.h"
#include "PosixThreadPriorityControl.h"
#include "TempFolder.h"

#include <string>
#include <thread>

// Runs the routine with the image and the animation in `local`, until the update's upload
// has ended; returns the status log.
inline std::string RunOneUpdate(ExportJob& job, const TempFolder& local) {
    const TestBitmap capture{8, 4, 32,
                             [](int x, int y) { return (x + y) % 3 == 0 ? 0xFF8000u : 0x0040FFu; }};
    MemoryTextControl statusLog;
    job.captureFile = local.File("capture.bmp");
    job.imageFile = local.File("screen.gif");
    job.animationFile = local.File("animation.gif");
    job.rate = 10;
    job.span = 120;
    job.frameDelay = 300;
    job.uploadViaTempFile = 1;
    job.statusLog = &statusLog;
    job.routineState = RoutineStarting;
    std::thread worker([&job] {
        PosixClock clock;
        PosixFileAccess files;
        PosixThreadPriorityControl threads;
        CurlInternet internet;
        ExportRoutine(&job, {clock, files, threads, internet, nullptr});
    });
    const std::string waiting = "Waiting for update of screen capture file...\r\n";
    statusLog.WaitUntil([&](const std::string& text) { return text.ends_with(waiting); });
    WriteBitmap(job.captureFile, capture);
    // The update's own lines, then the waiting line again.
    statusLog.WaitUntil([&](const std::string& text) {
        return text.find("Update of screen capture file detected") != std::string::npos &&
               text.ends_with(waiting);
    });
    job.routineState = RoutineStopRequested;
    worker.join();
    return statusLog.GetText();
}
