// The whole export routine on the real platform: the posix clock, real files and libcurl
// against a real FTP server on loopback.
#include "CurlInternet.h"
#include "ExportJob.h"
#include "ExportRoutine.h"
#include "PosixClock.h"
#include "PosixFileAccess.h"
#include "PosixThreadPriorityControl.h"
#include "TempFolder.h"
#include "TextControl.h"
#include "TextLines.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A text control that the worker writes and the test reads, each call under one lock.
class SharedTextControl : public TextControl {
public:
    std::string GetText() const override {
        std::lock_guard lock(mutex);
        return text;
    }
    void SetText(const std::string& newText) override {
        std::lock_guard lock(mutex);
        text = newText;
        changed.notify_all();
    }
    int GetLineCount() const override {
        std::lock_guard lock(mutex);
        return CountTextLines(text);
    }
    std::string GetLine(int index, int maxLength) const override {
        std::lock_guard lock(mutex);
        return TextLine(text, index, maxLength);
    }
    void SetSelection(int, int) override {}
    void ScrollCaretIntoView() override {}

    bool WaitUntil(const std::function<bool(const std::string&)>& done) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return done(text); });
    }

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::string text;
};

// The FTP test server on a free loopback port, stopped by its process id, and by the system
// should this test die first.
class FtpServer {
public:
    explicit FtpServer(const std::string& root) {
        int output[2];
        if (pipe(output) != 0) {
            return;
        }
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(output[1], STDOUT_FILENO);
            close(output[0]);
            close(output[1]);
            execl("/usr/bin/python3", "/usr/bin/python3", FTP_TEST_SERVER, "--root", root.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(output[1]);
        std::FILE* lines = fdopen(output[0], "r");
        if (lines && std::fscanf(lines, "%d", &port) != 1) {
            port = 0;
        }
        if (lines) {
            std::fclose(lines);
        } else {
            close(output[0]);
        }
    }
    ~FtpServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    pid_t pid = -1;
    int port = 0;
};

TEST(ExportRoutineFtp, UpdateIsWrittenAndUploadedByteForByte) {
    TempFolder local;
    TempFolder serverRoot;
    std::filesystem::create_directory(serverRoot.path / "pub");
    FtpServer server(serverRoot.path.string());
    ASSERT_GT(server.port, 0) << "the FTP test server did not start";

    SharedTextControl statusLog;
    SharedTextControl uploadList;
    const std::string extra = local.File("notes.txt");
    WriteWholeFile(extra, "listed by the user\n");
    uploadList.SetText(extra + "\r\n");
    ExportJob job;
    job.captureFile = local.File("capture.bmp");
    job.imageFile = local.File("screen.gif");
    job.animationFile = local.File("movie.gif");
    job.imageComment = "Vellicor test";
    job.remoteLocation = "127.0.0.1:" + std::to_string(server.port) + "/pub";
    job.ftpLogin = "writer";
    job.ftpPassword = "secret";
    job.passiveMode = 1;
    job.uploadViaTempFile = 1;
    job.rate = 1;
    job.span = 60;
    job.frameDelay = 300;
    job.statusLog = &statusLog;
    job.uploadList = &uploadList;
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
    std::string bmp = "BM";
    auto put = [&bmp](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            bmp.push_back(static_cast<char>(value >> (8 * i)));
        }
    };
    put(54 + 16 * 16 * 4, 4), put(0, 4), put(54, 4), put(40, 4), put(16, 4), put(16, 4);
    put(1, 2), put(32, 2), put(0, 4), put(16 * 16 * 4, 4);
    put(0, 4), put(0, 4), put(0, 4), put(0, 4);
    for (int i = 0; i < 16 * 16; ++i) {
        put(i % 4 == 0 ? 0xFF0000 : i % 4 == 1 ? 0x00FF00 : i % 4 == 2 ? 0x0000FF : 0xFFFFFF, 4);
    }
    WriteWholeFile(job.captureFile, bmp);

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
        const std::string uploaded = ReadWholeFile((serverRoot.path / "pub" / name).string());
        EXPECT_FALSE(uploaded.empty()) << name;
        EXPECT_EQ(uploaded, ReadWholeFile(path)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(serverRoot.path / "pub" / "vltemp.tmp"));
    EXPECT_EQ(log.substr(log.size() - 33), "Export routine aborted by user.\r\n");
    EXPECT_EQ(job.routineState, RoutineIdle);
}

} // namespace
