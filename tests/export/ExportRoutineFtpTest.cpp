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
#include "WebPage.h"
#include "WholeFiles.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr const char* WaitingText = "Waiting for update of screen capture file...\r\n";

// One run of the routine that publishes to the FTP test server's folder "pub" the files of
// the local folder.
class ExportRoutineFtp : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Started()) << "the FTP test server did not start";
        std::filesystem::create_directory(server.Root() / "pub");
        WriteWholeFile(extra, "listed by the user\n");
        MemoryTextControl uploadList;
        uploadList.SetText(extra + "\r\n");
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
    }

    // Starts the run, writes a 16 x 16 capture of four colours once it waits, and stops it
    // after that update; the log.
    std::string RunOneUpdate() {
        std::thread worker([this] {
            PosixClock clock;
            PosixFileAccess files;
            PosixThreadPriorityControl threads;
            CurlInternet internet(CurlTimeouts{std::chrono::seconds(5), std::chrono::seconds(10)});
            ExportRoutine(&job, {clock, files, threads, internet, nullptr});
        });
        const std::string waiting = WaitingText;
        const bool waited =
            statusLog.WaitUntil([&](const std::string& text) { return text == waiting; });
        if (waited) {
            const std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
            WriteBitmap(job.captureFile, {16, 16, 32, [&](int x, int) { return colours[x % 4]; }});
        }
        const bool updated = waited && statusLog.WaitUntil([&](const std::string& text) {
            return text.find("----- Update") != std::string::npos && text.size() > waiting.size() &&
                   text.compare(text.size() - waiting.size(), waiting.size(), waiting) == 0;
        });
        job.routineState = RoutineStopRequested;
        worker.join();
        const std::string log = statusLog.GetText();
        EXPECT_TRUE(updated) << log;
        return log;
    }

    // The server's commands that store and name files, in order.
    std::vector<std::string> Stores() const {
        std::vector<std::string> stores;
        for (const std::string& command : server.Commands()) {
            for (const char* verb : {"STOR ", "RNFR ", "RNTO "}) {
                if (command.rfind(verb, 0) == 0) {
                    stores.push_back(command);
                }
            }
        }
        return stores;
    }
    std::filesystem::path Published(const std::string& name) const {
        return server.Root() / "pub" / name;
    }

    TempFolder local;
    FtpTestServer server;
    MemoryTextControl statusLog;
    const std::string extra = local.File("notes.txt");
    ExportJob job;
};

TEST_F(ExportRoutineFtp, UpdateIsWrittenAndUploadedByteForByte) {
    const std::string log = RunOneUpdate();
    EXPECT_NE(log.find("Number of colours used in screen capture file: 4\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Animation updated successfully.\r\n"), std::string::npos) << log;
    for (const std::string& path : {job.imageFile, job.animationFile, extra}) {
        EXPECT_NE(log.find("ZIDUREZ: " + path + " stored.\r\n"), std::string::npos) << log;
        const std::string name = std::filesystem::path(path).filename().string();
        const std::string uploaded = ReadWholeFile(Published(name).string());
        EXPECT_FALSE(uploaded.empty()) << name;
        EXPECT_EQ(uploaded, ReadWholeFile(path)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(Published("vltemp.tmp")));
    EXPECT_FALSE(std::filesystem::exists(Published(WebStatusName))) << "the page is off";
    EXPECT_FALSE(std::filesystem::exists(local.File(WebStatusName)));
    EXPECT_EQ(log.substr(log.size() - 33), "Export routine aborted by user.\r\n");
    EXPECT_EQ(job.routineState, RoutineIdle);
}

// Every file stored under the temporary name and renamed to `names`, in this order.
std::vector<std::string> RenamedTo(const std::vector<std::string>& names) {
    std::vector<std::string> stores;
    for (const std::string& name : names) {
        stores.insert(stores.end(), {"STOR vltemp.tmp", "RNFR vltemp.tmp", "RNTO " + name});
    }
    return stores;
}

TEST_F(ExportRoutineFtp, WebPageAndStatusFollowThePicturesAndPrecedeTheListedFiles) {
    job.publishWebPage = 1;
    const std::string log = RunOneUpdate();
    EXPECT_EQ(Stores(),
              RenamedTo({"screen.gif", "movie.gif", "index.html", "status.json", "notes.txt"}))
        << log;
    for (const char* name : {WebPageName, WebStatusName}) {
        const std::string path = local.File(name);
        EXPECT_NE(log.find("ZIDUREZ: " + path + " stored.\r\n"), std::string::npos) << log;
        EXPECT_EQ(ReadWholeFile(Published(name).string()), ReadWholeFile(path)) << name;
    }
    EXPECT_TRUE(IsOwnWebPage(ReadWholeFile(Published(WebPageName).string())));
    const std::string status = ReadWholeFile(Published(WebStatusName).string());
    EXPECT_NE(status.find("\"next\":null,\"width\":16,\"height\":16,\"frames\":1,"
                          "\"image\":\"screen.gif\",\"animation\":\"movie.gif\"}"),
              std::string::npos)
        << status;
}

TEST_F(ExportRoutineFtp, AUsersOwnPageIsLeftAloneAndOnlyTheStatusIsUploaded) {
    job.publishWebPage = 1;
    const std::string own = "<!DOCTYPE html><title>Our camera</title>\n";
    WriteWholeFile(local.File(WebPageName), own);
    const std::string log = RunOneUpdate();
    EXPECT_EQ(Stores(), RenamedTo({"screen.gif", "movie.gif", "status.json", "notes.txt"})) << log;
    EXPECT_EQ(ReadWholeFile(local.File(WebPageName)), own);
    EXPECT_FALSE(std::filesystem::exists(Published(WebPageName)));
    EXPECT_NE(log.find(local.File(WebPageName) + " is not a page of Vellicor"), std::string::npos)
        << log;
}

TEST_F(ExportRoutineFtp, APictureTheServerRefusesHoldsThePageAndStatusBack) {
    job.publishWebPage = 1;
    job.uploadViaTempFile = 0;
    job.imageFile = local.File("full.bin"); // refused by the server for want of space
    const std::string log = RunOneUpdate();
    EXPECT_EQ(Stores(),
              (std::vector<std::string>{"STOR full.bin", "STOR movie.gif", "STOR notes.txt"}))
        << log;
    for (const char* name : {WebPageName, WebStatusName}) {
        EXPECT_NE(log.find("ZIDUREZ: " + local.File(name) +
                           " is left for the next update: a file before it was not stored.\r\n"),
                  std::string::npos)
            << log;
        EXPECT_FALSE(std::filesystem::exists(Published(name))) << name;
        EXPECT_TRUE(std::filesystem::exists(local.File(name))) << "written for the next update";
    }
    EXPECT_TRUE(std::filesystem::exists(Published("movie.gif")));
}

} // namespace
