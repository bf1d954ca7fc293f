// vellicor-bench log: the cost of an update as the status log grows. The export routine runs
// on a worker thread against the dialog's Qt text controls (offscreen unless a platform is
// set), with a clock whose pauses take no time and rewrite the capture file, so that every
// poll is an update, and an FTP server in memory that every listed file fails to reach,
// since none exists. Prints the median milliseconds of the first and of the last updates and
// their ratio. `--log-lines N` starts with a log of N lines of that kind, as long as the one
// that N / 1200 updates with 300 such files leave, to measure the end of a long run at once.
// The log kept on disk goes to the run's temporary folder. `--whole-text` edits the log as
// before it changed in place, reading and setting the whole text at every line, to compare.
#include "BenchCommand.h"
#include "ExportJob.h"
#include "ExportRoutine.h"
#include "Internet.h"
#include "PosixClock.h"
#include "PosixFileAccess.h"
#include "QtTextControl.h"
#include "ScreenCapture.h"
#include "ThreadPriorityControl.h"

#include <QApplication>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <algorithm>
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

namespace {

constexpr int Sample = 20; // updates at each end whose median is compared

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The posix clock's local time; every pause instead rewrites the capture's time one second on
// and measures the update that preceded it.
class UpdateClock : public Clock {
public:
    UpdateClock(std::string capture, int updates, ExportJob& job)
        : capture(std::move(capture)), updates(updates), job(job) {}

    void Sleep(int) override {
        const auto now = std::chrono::steady_clock::now();
        if (polls++ > 0) {
            costs.push_back(std::chrono::duration<double, std::milli>(now - last).count());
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

    std::vector<double> costs; // ms of every update

private:
    void PrintProgress() const;

    PosixClock posix;
    std::string capture;
    int updates;
    ExportJob& job;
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
    if (!arguments.Parse(rest, {"updates", "missing", "log-lines"}) ||
        !arguments.Positional().empty()) {
        return BenchUsage;
    }
    const auto updates = arguments.Number("updates", 2000);
    const auto missing = arguments.Number("missing", 300);
    const auto logLines = arguments.Number("log-lines", 0);
    if (!updates || !missing || !logLines || *updates < 2 * Sample || *missing < 0 ||
        *logLines < 0) {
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
    QtTextControl statusLog(logEdit);
    QtTextControl uploadList(listEdit);
    uploadList.SetText(list);
    statusLog.SetText(EarlierLog(*logLines));

    ExportJob job;
    job.captureFile = capture;
    job.remoteLocation = "ftp.example.org/www";
    WholeTextControl wholeTextLog(statusLog);
    job.statusLog = wholeText ? static_cast<TextControl*>(&wholeTextLog) : &statusLog;
    job.uploadList = &uploadList;
    job.routineState = RoutineStarting;
    UpdateClock clock(capture, static_cast<int>(*updates), job);
    PosixFileAccess files;
    KeptPriority priorityKept;
    MemoryInternet internet;
    std::thread worker([&] {
        ExportRoutine(&job, {clock, files, priorityKept, internet, nullptr});
        QMetaObject::invokeMethod(&application, &QApplication::quit, Qt::QueuedConnection);
    });
    application.exec();
    worker.join();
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
    std::printf("peak resident memory %ld MiB\n", usage.ru_maxrss / 1024);
    return BenchSuccess;
}

} // namespace

extern "C" int VellicorBenchCommand(const std::vector<std::string>& words) {
    return RunLog(words);
}
