// The headless run as a service manager or a shell pipe meets it: the real executable without a
// display, publishing to an FTP server on loopback, its standard output a pipe that is read,
// closed after the first line, or never read, and stopped by SIGHUP or SIGTERM.
#include "ExportJob.h"
#include "FtpTestServer.h"
#include "ImageFixtures.h"
#include "MemoryTextControl.h"
#include "QtRegistryKey.h"
#include "SettingsStore.h"
#include "TempFolder.h"
#include "WholeFiles.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Their failures write far more than the pipe holds, which the test makes as small as it goes.
constexpr int ListedFiles = 300;
constexpr const char* Waiting = "Waiting for update of screen capture file...";
constexpr const char* Aborted = "Export routine aborted by user.";

enum class Reader { Reads, ClosesAfterFirstLine, NeverReads };

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

bool PollUntil(const std::function<bool()>& done, std::chrono::seconds patience = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class HeadlessRun {
public:
    explicit HeadlessRun(Reader reader) : reader(reader) {
        setenv("XDG_CONFIG_HOME", folder.File("config").c_str(), 1);
        std::filesystem::create_directories(folder.File("run"));
        std::filesystem::permissions(folder.File("run"), std::filesystem::perms::owner_all);
    }
    ~HeadlessRun() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (readEnd >= 0) {
            close(readEnd);
        }
        if (drain.joinable()) {
            drain.join();
        }
    }

    bool SaveSettings(const FtpTestServer& server) {
        MainDlgSettings settings = SettingsStore::FirstRunSettings();
        settings.captureFile = folder.File("capture.bmp");
        settings.imageFile = folder.File("screen.gif");
        settings.animationFile.clear();
        settings.captureEnabled = 0; // a host program writes the capture
        settings.remoteLocation = server.Address();
        settings.ftpLogin = "writer";
        settings.ftpPassword = "secret";
        std::string list;
        for (int i = 0; i < ListedFiles; ++i) {
            list += folder.File("m-" + std::to_string(i) + ".gif") + "\r\n";
        }
        MemoryTextControl upload(list);
        AutoDetect depth;
        QtRegistryKeyFactory registry;
        bool saved = true;
        SettingsStore(registry, settings, [&](const std::string&) {
            saved = false;
        }).SaveSettings({depth, depth, upload});
        return saved;
    }

    bool Start() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            return false;
        }
        readEnd = ends[0];
        fcntl(ends[1], F_SETPIPE_SZ, 4096);
        std::vector<std::string> variables{
            "XDG_CONFIG_HOME=" + folder.File("config"),
            "XDG_STATE_HOME=" + folder.File("state"),
            "XDG_RUNTIME_DIR=" + folder.File("run"),
            "HOME=" + folder.File("home"),
            "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/vellicor-no-bus",
            "PATH=/usr/bin:/bin"};
        std::vector<char*> environment;
        for (std::string& variable : variables) {
            environment.push_back(variable.data());
        }
        environment.push_back(nullptr);
        std::string program = VELLICOR_EXECUTABLE;
        std::string option = "--headless";
        char* arguments[] = {program.data(), option.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        const int spawned =
            posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environment.data());
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        if (spawned != 0) {
            pid = 0;
            return false;
        }
        if (reader != Reader::NeverReads) {
            drain = std::thread([this] { Drain(); });
        }
        return true;
    }

    // The status log file: every line, whatever became of the output.
    std::string StatusLogFile() const {
        return ReadWholeFile(folder.File("state") + "/Vellicor/status.log");
    }

    // Writes a capture of four colours, a later one than any before.
    void WriteCapture() {
        TestBitmap bitmap{.width = 8, .height = 8, .bits = 24};
        bitmap.pixel = [](int x, int y) { return (x + y) % 2 ? 0xFF0000u : 0x0000FFu; };
        const std::string part = folder.File("capture.part");
        WriteBitmap(part, bitmap);
        std::filesystem::rename(part, folder.File("capture.bmp"));
    }

    bool Running() const { return waitpid(pid, nullptr, WNOHANG) == 0; }

    // The exit status once the process has ended within the deadline; -1 when it has not.
    int ExitStatus() {
        int status = 0;
        if (!PollUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
            return -1;
        }
        pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    void Signal(int number) const { kill(pid, number); }

    std::string Transcript() {
        if (drain.joinable()) {
            drain.join();
        }
        return transcript;
    }

private:
    class AutoDetect : public ListSelection {
    public:
        int GetCurSel() const override { return AutoDetectDepthIndex; }
        void SetCurSel(int) override {}
    };

    void Drain() {
        char buffer[4096];
        for (ssize_t got; (got = read(readEnd, buffer, sizeof buffer)) > 0;) {
            transcript.append(buffer, static_cast<std::size_t>(got));
            if (reader == Reader::ClosesAfterFirstLine &&
                transcript.find('\n') != std::string::npos) {
                close(readEnd);
                readEnd = -1;
                return;
            }
        }
    }

    Reader reader;
    TempFolder folder;
    pid_t pid = 0;
    int readEnd = -1;
    std::thread drain;
    std::string transcript;
};

TEST(HeadlessSignals, UpdatesGoOnWhateverTheOutputAndEachStopSignalEndsTheRun) {
    struct Case {
        const char* name;
        Reader reader;
        int signal;
    };
    const Case cases[] = {
        {"read, SIGHUP", Reader::Reads, SIGHUP},
        {"closed after the first line, SIGTERM", Reader::ClosesAfterFirstLine, SIGTERM},
        {"never read, SIGTERM", Reader::NeverReads, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FtpTestServer server;
        ASSERT_TRUE(server.Started());
        HeadlessRun run(c.reader);
        ASSERT_TRUE(run.SaveSettings(server));
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(PollUntil([&] { return Count(run.StatusLogFile(), Waiting) == 1; }));
        run.WriteCapture();
        // The update ends, every listed file tried, however its lines fare on the output.
        ASSERT_TRUE(PollUntil([&] { return Count(run.StatusLogFile(), Waiting) == 2; }))
            << run.StatusLogFile().substr(0, 2000);
        EXPECT_TRUE(run.Running());
        run.Signal(c.signal);
        EXPECT_EQ(run.ExitStatus(), 0);
        const std::string logged = run.StatusLogFile();
        EXPECT_EQ(Count(logged, "Failed to store "), static_cast<std::size_t>(ListedFiles))
            << logged.substr(0, 3000);
        EXPECT_NE(logged.find(Aborted), std::string::npos);
        const std::string transcript = run.Transcript();
        if (c.reader == Reader::Reads) {
            EXPECT_EQ(Count(transcript, "Failed to store "), static_cast<std::size_t>(ListedFiles));
            EXPECT_EQ(transcript.substr(transcript.size() - 32), std::string(Aborted) + "\n");
        }
    }
}

} // namespace
