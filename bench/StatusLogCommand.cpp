// vellicor-bench log: the cost of an update as the status log grows. The export routine runs
// on a worker thread against the dialog's status log (its text, shown in a Qt editor,
// offscreen unless a platform is set), with a clock whose pauses take no time and rewrite the
// capture file, so that every poll is an update, and an FTP server in memory that every listed
// file fails to reach, since none exists. Prints the median milliseconds of the first and of
// the last updates and their ratio, the worker's milliseconds inside the log's calls per
// update, the longest it waited for the editor's thread, and what the editor holds at the
// end. `--log-lines N` starts with N lines of that kind appended, as many as N / 1200 updates
// with 300 such files write, to measure the end of a long run at once. The
// log kept on disk goes to the run's temporary folder. `--whole-text` edits the log by reading
// and setting the whole text at every line, to compare. `--block-ui MS` keeps the editor's
// thread busy for MS milliseconds at the start of every update, as a slow desktop would.
#include "BenchCommand.h"
#include "ExportJob.h"
#include "ExportRoutine.h"
#include "Internet.h"
#include "PosixClock.h"
#include "PosixFileAccess.h"
#include "QtStatusLogView.h"
#include "QtTextControl.h"
#include "ScreenCapture.h"
#include "StatusLog.h"
#include "StatusLogText.h"
#include "ThreadPriorityControl.h"

#include <QApplication>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

constexpr int Sample = 20; // updates at each end whose median is compared

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The log's control as the routine reaches it, with the time spent in its calls.
class TimedTextControl : public TextControl {
    // Defined before its uses, which deduce its type.
    template <typename Call> auto Timed(Call call) const {
        const auto start = std::chrono::steady_clock::now();
        struct Add {
            std::chrono::steady_clock::time_point start;
            double& total;
            ~Add() {
                total += std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - start)
                             .count();
            }
        } add{start, milliseconds};
        return call();
    }

public:
    explicit TimedTextControl(TextControl& control) : control(control) {}

    double TakeMilliseconds() { return std::exchange(milliseconds, 0.0); }

    std::string GetText() const override {
        return Timed([&] { return control.GetText(); });
    }
    void SetText(const std::string& text) override {
        Timed([&] { control.SetText(text); });
    }
    int GetLineCount() const override {
        return Timed([&] { return control.GetLineCount(); });
    }
    std::string GetLine(int index, int maxLength) const override {
        return Timed([&] { return control.GetLine(index, maxLength); });
    }
    void SetSelection(int start, int end) override {
        Timed([&] { control.SetSelection(start, end); });
    }
    void ScrollCaretIntoView() override {
        Timed([&] { control.ScrollCaretIntoView(); });
    }
    void AppendText(const std::string& text) override {
        Timed([&] { control.AppendText(text); });
    }
    void RemoveFirstLine() override {
        Timed([&] { control.RemoveFirstLine(); });
    }
    void RemoveLastLine() override {
        Timed([&] { control.RemoveLastLine(); });
    }

private:
    TextControl& control;
    mutable double milliseconds = 0;
};

// The posix clock's local time; every pause instead rewrites the capture's time one second on
// and measures the update that preceded it.
class UpdateClock : public Clock {
public:
    UpdateClock(std::string capture, int updates, ExportJob& job, TimedTextControl& log,
                std::chrono::milliseconds uiBlock)
        : capture(std::move(capture)), updates(updates), job(job), log(log), uiBlock(uiBlock) {}

    void Sleep(int) override {
        const auto now = std::chrono::steady_clock::now();
        if (polls++ > 0) {
            costs.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            logCosts.push_back(log.TakeMilliseconds());
        }
        // One block at a time: the editor's thread is busy from each update's start for at
        // least that long.
        if (uiBlock.count() > 0 && !uiBlocked.exchange(true)) {
            QMetaObject::invokeMethod(
                qApp,
                [this] {
                    std::this_thread::sleep_for(uiBlock);
                    uiBlocked = false;
                },
                Qt::QueuedConnection);
        }
        if (!costs.empty() && (costs.size() == Sample || costs.size() % 100 == 0)) {
            PrintProgress();
        }
        if (static_cast<int>(costs.size()) == updates) {
            job.routineState = RoutineStopRequested;
        }
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        utimensat(AT_FDCWD, capture.c_str(), times, 0);
        ++seconds;
        last = std::chrono::steady_clock::now();
    }
    std::int64_t Now() override { return seconds; }
    std::int64_t SteadyMilliseconds() override { return posix.SteadyMilliseconds(); }
    std::tm LocalTime(std::int64_t time) override { return posix.LocalTime(time); }

    std::vector<double> costs;    // ms of every update
    std::vector<double> logCosts; // ms of every update inside the log's calls

private:
    void PrintProgress() const;

    PosixClock posix;
    std::string capture;
    int updates;
    ExportJob& job;
    TimedTextControl& log;
    std::chrono::milliseconds uiBlock;
    std::atomic<bool> uiBlocked{false};
    std::int64_t seconds = std::time(nullptr) + 1; // after the capture was written
    int polls = 0;
    std::chrono::steady_clock::time_point last;
};

// The routine's thread keeps its priority, so that every update is measured alike.
class KeptPriority : public ThreadPriorityControl {
public:
    void SetThreadPriority(ThreadPriority) override {}
};

// An FTP server in memory that takes every login and directory; a local file that does not
// exist fails as the platform's transfer fails it, with code 2.
class MissingFilesConnection : public FtpConnection {
public:
    bool SetCurrentDirectory(const std::string&) override { return true; }
    bool PutFile(const std::string& localPath, const std::string&) override {
        std::error_code error;
        sentSize = std::filesystem::file_size(localPath, error);
        lastError = error ? 2 : 0;
        return lastError == 0;
    }
    bool RenameFile(const std::string&, const std::string&) override { return true; }
    bool DeleteFile(const std::string&) override { return true; }
    // Holds every file whole, as a server that tells its sizes.
    RemoteSize GetFileSize(const std::string&, std::uint64_t& size) override {
        size = sentSize;
        return RemoteSize::Known;
    }
    std::uint64_t GetSentSize() const override { return sentSize; }
    std::uint32_t GetLastError() const override { return lastError; }
    bool GetLastResponseInfo(std::string&, std::size_t) const override { return false; }

private:
    std::uint32_t lastError = 0;
    std::uint64_t sentSize = 0;
};

class MemorySession : public InternetSession {
public:
    std::unique_ptr<FtpConnection> Connect(const std::string&, const std::string&,
                                           const std::string&, bool, std::string&) override {
        return std::make_unique<MissingFilesConnection>();
    }
};

class MemoryInternet : public Internet {
public:
    std::uint32_t GetConnectedState() override { return 0; }
    bool Autodial() override { return true; }
    bool AttemptConnect() override { return true; }
    std::unique_ptr<InternetSession> OpenSession(const std::string&, AbortCheck) override {
        return std::make_unique<MemorySession>();
    }
    bool AutodialHangup() override { return true; }
};

void UpdateClock::PrintProgress() const {
    const std::size_t sample = std::min<std::size_t>(Sample, costs.size());
    std::printf("after %zu updates: median of the last %zu %.2f ms\n", costs.size(), sample,
                Median({costs.end() - static_cast<std::ptrdiff_t>(sample), costs.end()}));
    std::fflush(stdout);
}

// `lines` lines of the kind a failed store writes.
std::string EarlierLog(long long lines) {
    const std::string rule = std::string(87, '-') + "\r\n";
    std::string text;
    for (long long i = 0; i < lines; ++i) {
        text += i % 2 ? rule
                      : "ZIDUREZ: Failed to store missing-" + std::to_string(i % 300) +
                            ".gif on server. [2: The system cannot find the file specified.]\r\n";
    }
    return text;
}

// The Qt control with the log's edits of the interface itself, which read and set the whole
// text.
class WholeTextControl : public TextControl {
public:
    explicit WholeTextControl(TextControl& control) : control(control) {}
    std::string GetText() const override { return control.GetText(); }
    void SetText(const std::string& text) override { control.SetText(text); }
    int GetLineCount() const override { return control.GetLineCount(); }
    std::string GetLine(int index, int maxLength) const override {
        return control.GetLine(index, maxLength);
    }
    void SetSelection(int start, int end) override { control.SetSelection(start, end); }
    void ScrollCaretIntoView() override { control.ScrollCaretIntoView(); }

private:
    TextControl& control;
};

bool WriteSmallCapture(const std::string& path) {
    ScreenBitmap screen;
    screen.width = 16;
    screen.height = 8;
    screen.redMask = 0xFF0000;
    screen.greenMask = 0x00FF00;
    screen.blueMask = 0x0000FF;
    screen.pixels.assign(16 * 8, 0x336699);
    PosixFileAccess files;
    return WriteDibFile(files, path, BitmapToDib(screen, {}));
}

int RunLog(const std::vector<std::string>& words) {
    std::vector<std::string> rest = words;
    const auto flag = std::find(rest.begin(), rest.end(), "--whole-text");
    const bool wholeText = flag != rest.end();
    if (wholeText) {
        rest.erase(flag);
    }
    BenchArguments arguments;
    if (!arguments.Parse(rest, {"updates", "missing", "log-lines", "block-ui"}) ||
        !arguments.Positional().empty()) {
        return BenchUsage;
    }
    const auto updates = arguments.Number("updates", 2000);
    const auto missing = arguments.Number("missing", 300);
    const auto logLines = arguments.Number("log-lines", 0);
    const auto blockUi = arguments.Number("block-ui", 0);
    if (!updates || !missing || !logLines || !blockUi || *updates < 2 * Sample || *missing < 0 ||
        *logLines < 0 || *blockUi < 0) {
        return BenchUsage;
    }

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vellicor-bench-log-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string capture = (folder / "capture.bmp").string();
    if (!WriteSmallCapture(capture)) {
        return BenchFailure;
    }
    std::string list;
    for (long long i = 0; i < *missing; ++i) {
        list += (folder / ("missing-" + std::to_string(i) + ".gif")).string() + "\r\n";
    }

    setenv("XDG_STATE_HOME", folder.c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int argc = 1;
    char name[] = "vellicor-bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QPlainTextEdit logEdit;
    QPlainTextEdit listEdit;
    QtTextControl::SetUpStatusLog(logEdit);
    QtTextControl::SetUpUploadList(listEdit);
    logEdit.resize(500, 200);
    logEdit.show();
    listEdit.show();
    StatusLogText statusLog;
    QtStatusLogView statusView(logEdit, statusLog);
    QtTextControl uploadList(listEdit);
    uploadList.SetText(list);
    // As long as the log lets that many lines make it.
    StatusLog(statusLog).AppendPlain(EarlierLog(*logLines));

    ExportJob job;
    job.captureFile = capture;
    job.remoteLocation = "ftp.example.org/www";
    WholeTextControl wholeTextLog(statusLog);
    TimedTextControl timedLog(wholeText ? static_cast<TextControl&>(wholeTextLog) : statusLog);
    job.statusLog = &timedLog;
    job.uploadList = UploadListLines(uploadList);
    job.routineState = RoutineStarting;
    UpdateClock clock(capture, static_cast<int>(*updates), job, timedLog,
                      std::chrono::milliseconds(*blockUi));
    PosixFileAccess files;
    KeptPriority priorityKept;
    MemoryInternet internet;
    std::thread worker([&] {
        ExportRoutine(&job, {clock, files, priorityKept, internet, nullptr});
        QMetaObject::invokeMethod(&application, &QApplication::quit, Qt::QueuedConnection);
    });
    application.exec();
    worker.join();
    statusView.Refresh();
    std::filesystem::remove_all(folder);

    const std::vector<double>& costs = clock.costs;
    const double first = Median({costs.begin(), costs.begin() + Sample});
    const double lastCosts = Median({costs.end() - Sample, costs.end()});
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("updates %zu, log lines %d\n", costs.size(), statusLog.GetLineCount());
    std::printf("first %d updates: median %.2f ms\n", Sample, first);
    std::printf("last %d updates: median %.2f ms\n", Sample, lastCosts);
    std::printf("ratio last/first %.2f\n", first > 0 ? lastCosts / first : 0.0);
    std::printf("worker in the log per update: median %.3f ms, last %d updates %.3f ms\n",
                Median(clock.logCosts), Sample,
                Median({clock.logCosts.end() - Sample, clock.logCosts.end()}));
    std::printf("longest wait for the editor's thread %.3f ms\n",
                std::chrono::duration<double, std::milli>(statusLog.LongestWait()).count());
    std::printf("editor: %d lines, %lld bytes of text\n", logEdit.document()->blockCount(),
                static_cast<long long>(logEdit.toPlainText().toUtf8().size()));
    std::printf("peak resident memory %ld MiB\n", usage.ru_maxrss / 1024);
    return BenchSuccess;
}

} // namespace

extern "C" int VellicorBenchCommand(const std::vector<std::string>& words) {
    return RunLog(words);
}
