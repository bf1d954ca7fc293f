// The whole export routine on the real platform: the posix clock, real files and libcurl
// against a real FTP server on loopback.
#include "CurlInternet.h"
#include "ExportJob.h"
#include "ExportRoutine.h"
#include "FtpTestServer.h"
#include "ImageFixtures.h"
#include "MemoryTextControl.h"
#include "PosixClock.h"
#include "PosixFileAccess.h"
#include "PosixThreadPriorityControl.h"
#include "TempFolder.h"
#include "WholeFiles.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(ExportRoutineFtp, UpdateIsWrittenAndUploadedByteForByte) {
    TempFolder local;
    FtpTestServer server;
    ASSERT_TRUE(server.Started()) << "the FTP test server did not start";
    std::filesystem::create_directory(server.Root() / "pub");

    MemoryTextControl statusLog;
    MemoryTextControl uploadList;
    const std::string extra = local.File("notes.txt");
    WriteWholeFile(extra, "listed by the user\n");
    uploadList.SetText(extra + "\r\n");
    ExportJob job;
    job.captureFile = local.File("capture.bmp");
    job.imageFile = local.File("screen.gif");
    job.animationFile = local.File("movie.gif");
    job.imageComment = "Vellicor test";
    job.remoteLocation = server.Address() + "/pub";
    job.ftpLogin = "writer";
    job.ftpPassword = "secret";
    job.passiveMode = 1;
    job.uploadViaTempFile = 1;
    job.rate = 1;
    job.span = 60;
    job.frameDelay = 300;
    job.statusLog = &statusLog;
    job.uploadList = UploadListLines(uploadList);
    job.routineState = RoutineStarting;

    std::thread worker([&job] {
        PosixClock clock;
        PosixFileAccess files;
        PosixThreadPriorityControl threads;
        CurlInternet internet(CurlTimeouts{std::chrono::seconds(5), std::chrono::seconds(10)});
        ExportRoutine(&job, {clock, files, threads, internet, nullptr});
    });
    const std::string waiting = "Waiting for update of screen capture file...\r\n";
    ASSERT_TRUE(statusLog.WaitUntil([&](const std::string& text) { return text == waiting; }));
    // A 16 x 16 capture of four colours, written while the routine waits.
    const std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    WriteBitmap(job.captureFile, {16, 16, 32, [&](int x, int) { return colours[x % 4]; }});

    const bool updated = statusLog.WaitUntil([&](const std::string& text) {
        return text.find("----- Update") != std::string::npos && text.size() > waiting.size() &&
               text.compare(text.size() - waiting.size(), waiting.size(), waiting) == 0;
    });
    job.routineState = RoutineStopRequested;
    worker.join();

    const std::string log = statusLog.GetText();
    ASSERT_TRUE(updated) << log;
    EXPECT_NE(log.find("Number of colours used in screen capture file: 4\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Animation updated successfully.\r\n"), std::string::npos) << log;
    for (const std::string& path : {job.imageFile, job.animationFile, extra}) {
        EXPECT_NE(log.find("ZIDUREZ: " + path + " stored.\r\n"), std::string::npos) << log;
        const std::string name = std::filesystem::path(path).filename().string();
        const std::string uploaded = ReadWholeFile((server.Root() / "pub" / name).string());
        EXPECT_FALSE(uploaded.empty()) << name;
        EXPECT_EQ(uploaded, ReadWholeFile(path)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(server.Root() / "pub" / "vltemp.tmp"));
    EXPECT_EQ(log.substr(log.size() - 33), "Export routine aborted by user.\r\n");
    EXPECT_EQ(job.routineState, RoutineIdle);
}

} // namespace
