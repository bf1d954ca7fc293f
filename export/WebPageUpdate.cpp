#include "WebPageUpdate.h"

#include "CaptureBitmap.h"
#include "Clock.h"
#include "ExportJob.h"
#include "FtpUploader.h"
#include "OutputFolders.h"

#include <algorithm>

namespace {

// A host program's captures come at times the program does not know.
constexpr int HostStaleMinutes = 15;
constexpr int MinutesPerHour = 60;

} // namespace

void ReadCaptureSize(std::FILE* file, UpdatedPictures& pictures) {
    std::uint8_t bytes[CaptureHeaderSize];
    CaptureHeader header;
    if (std::fseek(file, 0, SEEK_SET) == 0 &&
        std::fread(bytes, 1, sizeof bytes, file) == sizeof bytes &&
        ReadCaptureHeader(bytes, header) == CaptureCheck::Accepted) {
        pictures.width = header.width;
        pictures.height = header.height;
    }
    std::fseek(file, 0, SEEK_SET);
}

std::int64_t NextCaptureTime(Clock& clock, std::int64_t now, int interval) {
    // Minute 0 of every hour is due whatever the interval, so one is found within the hour.
    const std::int64_t thisMinute = now - now % 60;
    for (int minutes = 1; minutes <= MinutesPerHour; ++minutes) {
        const std::int64_t candidate = thisMinute + std::int64_t{minutes} * 60;
        if (clock.LocalTime(candidate).tm_min % interval == 0) {
            return candidate;
        }
    }
    return thisMinute + MinutesPerHour * 60;
}

WebPageUpdate::WebPageUpdate(const ExportJob& job, Clock& clock, FileAccess& files,
                             StatusLog& statusLog)
    : job(job), clock(clock), publisher(files, statusLog) {}

bool WebPageUpdate::Publish(const UpdatedPictures& pictures,
                            std::vector<std::string>& uploadFiles) {
    const std::string& beside = job.imageFile.empty() ? job.animationFile : job.imageFile;
    return publisher.Publish(FolderOf(beside), FactsOf(pictures), uploadFiles);
}

WebPageFacts WebPageUpdate::FactsOf(const UpdatedPictures& pictures) {
    WebPageFacts facts;
    facts.pictureTime = pictures.captureTime;
    facts.pictureLocal = clock.LocalTime(pictures.captureTime);
    facts.width = pictures.width;
    facts.height = pictures.height;
    facts.frames = pictures.frames;
    // Both pictures stay on the page whether or not this update rewrote them.
    if (!job.imageFile.empty()) {
        facts.image = RemoteName(job.imageFile);
    }
    if (!job.animationFile.empty()) {
        facts.animation = RemoteName(job.animationFile);
    }
    facts.comment = job.imageComment;
    if (job.captureEnabled == 1 && job.captureInterval >= 1) {
        facts.nextTime = NextCaptureTime(clock, clock.Now(), job.captureInterval);
        facts.nextLocal = clock.LocalTime(*facts.nextTime);
        // The longest gap between two due minutes is the interval, or the hour above it.
        facts.staleMinutes = 2 * std::clamp(job.captureInterval, 1, MinutesPerHour);
    } else {
        facts.staleMinutes = HostStaleMinutes;
    }
    return facts;
}
