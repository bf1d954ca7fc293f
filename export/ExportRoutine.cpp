#include "ExportRoutine.h"

#include "CaptureLength.h"
#include "Clock.h"
#include "ColorCensus.h"
#include "ExportJob.h"
#include "FileAccess.h"
#include "FrameId.h"
#include "FtpUploader.h"
#include "GifExporter.h"
#include "OutputFolders.h"
#include "OwnCapture.h"
#include "StatusLog.h"
#include "StatusLogFile.h"
#include "TextControl.h"
#include "ThreadPriorityControl.h"
#include "UpdateOutcomeSink.h"
#include "WebPageUpdate.h"

#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace {

constexpr int PollPause = 500; // ms
// A capture file that cannot be opened is tried again this often, for at most this long.
constexpr int OpenRetryPause = 100; // ms
constexpr int OpenRetries = 100;    // 10 s
// A capture still being written is tried again at every poll for this long; then its update
// goes on with the file as it is.
constexpr std::int64_t SettleLimit = 10000; // ms

constexpr const char* AbortedLine = "Export routine aborted by user.\r\n";
constexpr const char* DetectingColorsLine =
    "Detecting number of colours used in the screen capture file...\r\n";
constexpr const char* NotOpenedLine = "The screen capture file could not be opened.\r\n";
constexpr const char* ExportingLine = "Exporting screen capture file...\r\n";
constexpr const char* AddingFrameLine = "Adding screen capture file to animation...\r\n";
constexpr const char* UpdatingAnimationLine = "Updating animation...\r\n";
constexpr const char* AnimationUpdatedLine = "Animation updated successfully.\r\n";
constexpr const char* AnimationFailedLine =
    "Updating animation failed. If the problem persists, try to delete the animation file.\r\n";
// Without an animation file there is none to delete.
constexpr const char* NoAnimationFailedLine = "Updating animation failed.\r\n";
constexpr const char* ExportFailedStart = "Creating GIF failed: An error occured while exporting ";

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// A later modification time, to the nanosecond, or the same time with another size (where the
// file system's times are coarser than the writes).
bool WrittenSince(const FileStatus& status, const FileStatus& last) {
    if (status.modificationTime != last.modificationTime) {
        return status.modificationTime > last.modificationTime;
    }
    if (status.modificationNanoseconds != last.modificationNanoseconds) {
        return status.modificationNanoseconds > last.modificationNanoseconds;
    }
    return status.size != last.size;
}

// The failure line of an export, with the reason where it is a link that is not followed, or
// a folder that is missing or takes no new file: the GIF files are written beside their
// targets.
std::string ExportFailedLine(FileAccess& files, const std::string& file, const char* end) {
    if (const std::string link = files.ForeignLink(file); !link.empty()) {
        return ExportFailedStart + file + ": " + link + FileAccess::ForeignLinkEnd;
    }
    if (const std::string folder = FolderOf(file); !folder.empty() && !files.FolderExists(folder)) {
        return ExportFailedStart + file + ": the folder " + folder + " does not exist.\r\n";
    }
    const std::string folder = files.UnwritableFolder(file);
    if (folder.empty()) {
        return ExportFailedStart + file + end;
    }
    return ExportFailedStart + file + ": the folder " + folder + " is not writable.\r\n";
}

std::string TrimRight(std::string text) {
    const auto end = text.find_last_not_of(" \t\r\n\v\f");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

class ExportRun {
public:
    ExportRun(ExportJob& job, const ExportPlatform& platform)
        : job(job), clock(platform.clock), files(platform.files), threads(platform.threads),
          logFile(StatusLogFile::DefaultPath(), [this] { return clock.LocalTime(clock.Now()); }),
          statusLog(*job.statusLog, &logFile), uploader(platform.internet) {
        if (job.captureEnabled == 1) {
            ownCapture.emplace(job, clock, files, platform.desktop, statusLog);
        }
        if (job.publishWebPage == 1) {
            webPage.emplace(job, clock, files, statusLog);
        }
    }

    int Run();

private:
    void Start();
    bool ChangeDetected();
    // False when the capture turned out to be still being written: the update is tried again
    // at the next poll.
    bool HandleUpdate();
    FileHandle OpenCaptureFile();
    // Whether the capture is still being written (not `settled`) and there is time left to
    // wait for it; the update's lines after its first are then taken back.
    bool AwaitSettling(bool settled, int updateLines);
    bool Unchanged(const FileStatus& before);
    void ExportImage(CGifExporter& exporter, ColorCensus& census);
    void ExportAnimation(CGifExporter& exporter, const ColorCensus& census,
                         std::vector<std::uint32_t>& counts, std::int64_t modificationTime);
    bool StopRequested() const;
    void PublishWebPage();
    void CollectUploadList();
    void Upload();
    void ReportOutcome();
    std::string UpdateLine(std::int64_t modificationTime);

    ExportJob& job;
    Clock& clock;
    FileAccess& files;
    ThreadPriorityControl& threads;
    // Everything the log narrates, kept beyond the run.
    StatusLogFile logFile;
    StatusLog statusLog;
    CFtpUploader uploader;
    std::optional<OwnCapture> ownCapture;
    std::optional<WebPageUpdate> webPage;
    // What the update under way made, for its web page.
    UpdatedPictures pictures;
    // The capture file's status as last read; a missing file leaves it as it was.
    FileStatus captureStatus{std::numeric_limits<std::int64_t>::min(), 0};
    FileStatus lastUpdate = captureStatus;
    // When the update now waiting for its capture to be written whole was first tried.
    std::optional<std::int64_t> settlingSince;
    // A step of the update under way failed.
    bool updateFailed = false;
};

int ExportRun::Run() {
    Start();
    for (;;) {
        if (StopRequested()) {
            threads.SetThreadPriority(ThreadPriority::Normal);
            statusLog.ReplaceLastLine(AbortedLine);
            job.routineState = RoutineIdle;
            return 0;
        }
        clock.Sleep(PollPause);
        const bool publishNow = job.publishNow.exchange(false);
        if (ownCapture) {
            ownCapture->Step(publishNow);
        }
        if (!ChangeDetected() && !settlingSince && !publishNow) {
            continue;
        }
        if (!HandleUpdate()) {
            continue;
        }
        ReportOutcome();
        settlingSince.reset();
        statusLog.Append(std::string(WaitingLine));
        threads.SetThreadPriority(ThreadPriority::BelowNormal);
    }
}

void ExportRun::Start() {
    job.routineState = RoutineRunning;
    // A file missing at the start keeps the earliest time, so that its first appearance counts
    // as an update.
    files.GetFileStatus(job.captureFile, captureStatus);
    lastUpdate = captureStatus;
    CreateMissingFolders(OutputFoldersOf(job.captureFile, job.imageFile, job.animationFile), files,
                         statusLog);
    if (ownCapture) {
        ownCapture->Start();
    }
    statusLog.Append(std::string(WaitingLine));
    threads.SetThreadPriority(ThreadPriority::BelowNormal);
}

bool ExportRun::ChangeDetected() {
    files.GetFileStatus(job.captureFile, captureStatus);
    return WrittenSince(captureStatus, lastUpdate);
}

bool ExportRun::HandleUpdate() {
    threads.SetThreadPriority(ThreadPriority::Normal);
    lastUpdate = captureStatus;
    updateFailed = false;
    if (settlingSince) {
        statusLog.RemoveLastLine(); // the progress line the try before left
    }
    statusLog.ReplaceLastLine(UpdateLine(lastUpdate.modificationTime));
    uploader.uploadFiles.clear();
    uploader.dependentBegin = uploader.dependentEnd = 0;
    statusLog.Append(DetectingColorsLine);

    FileHandle capture = OpenCaptureFile();
    if (!capture) {
        statusLog.ReplaceLastLine(NotOpenedLine);
        updateFailed = true;
        return true;
    }
    FileStatus before = captureStatus;
    files.GetFileStatus(capture.get(), before);
    ColorCensus census;
    // A capture of gigabytes takes seconds to read: a stop request ends the reads early.
    const std::function<bool()> stopRequested = [this] { return StopRequested(); };
    const int found =
        CountColors(capture.get(), census.counts, census.colors, statusLog, stopRequested);
    std::vector<std::uint32_t> countsCopy = census.counts;
    // The status of the file just read, even should another have been renamed over it since.
    FileStatus readStatus = captureStatus;
    files.GetFileStatus(capture.get(), readStatus);
    const bool complete = !CaptureIsShort(capture.get(), before.size);
    pictures = {readStatus.modificationTime};
    if (webPage) {
        ReadCaptureSize(capture.get(), pictures);
    }
    capture.reset();
    if (AwaitSettling(complete && Unchanged(before), 1)) {
        return false;
    }
    if (found == -1) {
        updateFailed = true;
        return true;
    }

    const std::size_t colorCount = census.colors.size();
    char line[80];
    std::snprintf(line, sizeof line, "Number of colours used in screen capture file: %i\r\n",
                  static_cast<int>(colorCount));
    statusLog.ReplaceLastLine(line);

    // The exporter carries large encoding tables: it lives on the heap.
    auto exporter = std::make_unique<CGifExporter>(files);
    exporter->captureFile = job.captureFile;
    exporter->exportName = job.imageFile;
    exporter->comment = job.imageComment;
    exporter->colorDepth = ColorDepth(job.imageDepth, colorCount);
    exporter->captureFileSize = readStatus.size;
    exporter->frameId = BuildFrameId(clock.LocalTime(readStatus.modificationTime));
    exporter->stopRequested = stopRequested;
    // The writers read the capture again, by its name: a file changed since the count is
    // still being written, and a frame is added only of the capture that was counted.
    int updateLines = 1;
    if (!job.imageFile.empty()) {
        ExportImage(*exporter, census);
        ++updateLines;
    }
    // A step cut short by a stop leaves its progress line for the abort line to replace.
    if (StopRequested()) {
        return true;
    }
    if (AwaitSettling(Unchanged(before), updateLines)) {
        return false;
    }
    exporter->exportName = job.animationFile;
    exporter->comment = job.animationComment;
    exporter->colorDepth = ColorDepth(job.animationDepth, colorCount);
    exporter->changedOnly = job.changedPartOnly != 0;
    if (!job.animationFile.empty()) {
        ExportAnimation(*exporter, census, countsCopy, readStatus.modificationTime);
        updateLines += 2;
    }
    if (StopRequested()) {
        return true;
    }
    if (AwaitSettling(Unchanged(before), updateLines)) {
        return false;
    }
    exporter.reset();

    PublishWebPage();
    CollectUploadList();
    Upload();
    return true;
}

FileHandle ExportRun::OpenCaptureFile() {
    // The file's producer may still hold it; a file that never comes back must not keep the
    // run from ending, so the attempts are bounded and a stop request cuts them short.
    for (int retry = 0;; ++retry) {
        if (std::FILE* file = files.OpenDenyingWriters(job.captureFile)) {
            return {file, std::fclose};
        }
        if (retry == OpenRetries || StopRequested()) {
            return {nullptr, std::fclose};
        }
        clock.Sleep(OpenRetryPause);
    }
}

bool ExportRun::AwaitSettling(bool settled, int updateLines) {
    if (settled) {
        return false;
    }
    const std::int64_t now = clock.SteadyMilliseconds();
    if (!settlingSince) {
        settlingSince = now;
    }
    if (now - *settlingSince >= SettleLimit) {
        return false;
    }
    // While it waits, the log shows the update line, renewed at every try, and the colour
    // count's progress line.
    for (int i = 0; i < updateLines; ++i) {
        statusLog.RemoveLastLine();
    }
    statusLog.Append(DetectingColorsLine);
    return true;
}

bool ExportRun::Unchanged(const FileStatus& before) {
    FileStatus now;
    return files.GetFileStatus(job.captureFile, now) && now == before;
}

void ExportRun::ExportImage(CGifExporter& exporter, ColorCensus& census) {
    statusLog.Append(ExportingLine);
    if (exporter.ExportImage(census.colors, census.counts)) {
        statusLog.ReplaceLastLine(job.imageFile + " (image) created.\r\n");
        uploader.uploadFiles.push_back(job.imageFile);
    } else if (!StopRequested()) {
        statusLog.ReplaceLastLine(ExportFailedLine(files, job.imageFile, " (image). \r\n"));
        updateFailed = true;
    }
}

// The frame is added in the pass that updates the animation, so that the file is written once
// per update; the log tells the two steps as before.
void ExportRun::ExportAnimation(CGifExporter& exporter, const ColorCensus& census,
                                std::vector<std::uint32_t>& counts, std::int64_t modificationTime) {
    statusLog.Append(AddingFrameLine);
    const std::int64_t cutoff = modificationTime - std::int64_t{job.span} * 60;
    const CGifExporter::FrameAndUpdate result = exporter.AddFrameAndUpdate(
        census.colors, counts, cutoff, job.rate, static_cast<std::uint16_t>(job.frameDelay),
        static_cast<std::uint16_t>(job.skipMinutes));
    if (!result.updated && StopRequested()) {
        return;
    }
    pictures.frames = result.frames;
    if (result.frameAdded) {
        statusLog.ReplaceLastLine(job.animationFile + " (animation) created.\r\n");
        uploader.uploadFiles.push_back(job.animationFile);
    } else {
        statusLog.ReplaceLastLine(ExportFailedLine(files, job.animationFile, " (animation).\r\n"));
        updateFailed = true;
    }
    statusLog.Append(UpdatingAnimationLine);
    FileStatus animation;
    statusLog.ReplaceLastLine(result.updated ? AnimationUpdatedLine
                              : files.GetFileStatus(job.animationFile, animation)
                                  ? AnimationFailedLine
                                  : NoAnimationFailedLine);
    updateFailed = updateFailed || !result.updated;
}

bool ExportRun::StopRequested() const {
    return job.routineState == RoutineStopRequested;
}

// Only an update that made a picture has one to tell of; the page and its status follow the
// pictures, and are stored only where the pictures were.
void ExportRun::PublishWebPage() {
    if (!webPage || uploader.uploadFiles.empty()) {
        return;
    }
    uploader.dependentBegin = uploader.uploadFiles.size();
    if (!webPage->Publish(pictures, uploader.uploadFiles)) {
        updateFailed = true;
    }
    uploader.dependentEnd = uploader.uploadFiles.size();
}

void ExportRun::CollectUploadList() {
    for (const std::string& line : job.uploadList) {
        if (!line.empty()) {
            uploader.uploadFiles.push_back(line);
        }
    }
}

void ExportRun::Upload() {
    uploader.login = job.ftpLogin;
    uploader.password = job.ftpPassword;
    uploader.remotePath = TrimRight(job.remoteLocation);
    uploader.disconnectAfterTransfer = job.disconnectAfterTransfer;
    uploader.passiveMode = job.passiveMode;
    uploader.stopRequested = [this] { return StopRequested(); };
    uploader.files = &files;
    // With nothing to store, a connection would only log in and leave again.
    if (uploader.remotePath.empty() || uploader.uploadFiles.empty()) {
        return;
    }
    if (!uploader.Upload(job.uploadViaTempFile, statusLog) || uploader.failedFiles != 0) {
        updateFailed = true;
    }
}

void ExportRun::ReportOutcome() {
    // A failure while a stop is pending may be the stop cutting the update short.
    if (!job.updateOutcomes || (updateFailed && StopRequested())) {
        return;
    }
    if (updateFailed) {
        job.updateOutcomes->UpdateFailed(clock.Now());
    } else {
        job.updateOutcomes->UpdateSucceeded(clock.Now());
    }
}

std::string ExportRun::UpdateLine(std::int64_t modificationTime) {
    const std::tm local = clock.LocalTime(modificationTime);
    char time[16];
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    return std::string("----- Update of screen capture file detected: ") + time + " -----\r\n";
}

} // namespace

int ExportRoutine(ExportJob* job, const ExportPlatform& platform) {
    // The uploader's tables and the run's state live on the heap, not on the thread's stack.
    return std::make_unique<ExportRun>(*job, platform)->Run();
}
