#include "StartChecks.h"

#include "FileAccess.h"
#include "OutputFolders.h"
#include "PublicAddress.h"
#include "SettingsTable.h"

#include <algorithm>
#include <array>

namespace {

// Intervals of the own capture that divide the hour.
constexpr std::array CaptureIntervals{1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60};

constexpr const char* NoCaptureFileMessage = "No screen capture filename entered.";
constexpr const char* RateMessage = "Please enter a rate between 1 and 360 min/sec.";
constexpr const char* SpanMessage = "Please enter a span between 1 and 1440 min.";
constexpr const char* PauseMessage = "Please enter a pause between 0 and 65535 1/100 sec.";
constexpr const char* SkipMessage =
    "Please enter a time interval (in the 'skip frames' field) between 0 and 360.";
constexpr const char* IntervalMessage = "Please enter a screen capture interval of\n1, 2, 3, 4, "
                                        "5, 6, 10, 12, 15, 20, 30, 60.";
constexpr const char* PublicAddressMessage =
    "Please enter the public address of the web page: an http:// or https:// address with a "
    "host, such as https://example.org/cam/.";

// Completed with the folder and what it holds: "The folder /srv/www of the image does not
// exist."
constexpr const char* MissingFolderStart = "The folder ";
constexpr const char* MissingFolderEnd =
    " does not exist.\nPlease create it, or choose a folder inside your home folder.";

std::uint8_t Flag(std::int32_t member) {
    return member != 0 ? 1 : 0;
}

void FillJobField(ExportJob& job, const SettingRow& row, const MainDlgSettings& s,
                  const MainDlgSettingsControls& controls) {
    const SettingMember& from = row.member;
    const JobField& to = row.job;
    if (to.text != nullptr) {
        job.*to.text = s.*from.text;
    } else if (to.flag != nullptr) {
        job.*to.flag = Flag(s.*from.number);
    } else if (to.number != nullptr) {
        job.*to.number = from.list != nullptr ? (controls.*from.list)->GetCurSel() : s.*from.number;
    } else if (to.lines != nullptr) {
        job.*to.lines = UploadListLines(*(controls.*from.lines));
    }
}

} // namespace

const char* SettingsCheckMessage(const MainDlgSettings& s) {
    if (s.captureFile.empty()) {
        return NoCaptureFileMessage;
    }
    if (!s.animationFile.empty()) {
        if (s.rate < 1 || s.rate > 360) {
            return RateMessage;
        }
        if (s.span < 1 || s.span > 1440) {
            return SpanMessage;
        }
        if (s.frameDelay < 0 || s.frameDelay > 65535) {
            return PauseMessage;
        }
        if (s.skipMinutes < 0 || s.skipMinutes > 360) {
            return SkipMessage;
        }
    }
    if (s.captureEnabled == 1 && std::find(CaptureIntervals.begin(), CaptureIntervals.end(),
                                           s.captureInterval) == CaptureIntervals.end()) {
        return IntervalMessage;
    }
    if (s.publishWebPage == 1 && !IsPublicAddress(s.publicAddress)) {
        return PublicAddressMessage;
    }
    return nullptr;
}

std::string FolderCheckMessage(const MainDlgSettings& s, FileAccess& files) {
    const std::string home = files.HomeFolder();
    for (const OutputFolder& output :
         OutputFoldersOf(s.captureFile, s.imageFile, s.animationFile)) {
        // A missing folder in the home is made when the run starts.
        if (!InsideHome(output.folder, home) && !files.FolderExists(output.folder)) {
            return MissingFolderStart + output.folder + " of the " + output.of + MissingFolderEnd;
        }
    }
    return {};
}

void FillExportJob(ExportJob& job, const MainDlgSettings& s, MainDlgSettingsControls controls,
                   TextControl& statusLog, WindowHandle targetWindow) {
    job.routineState = RoutineIdle;
    for (const SettingRow& row : SettingsInSaveOrder()) {
        FillJobField(job, row, s, controls);
    }
    job.statusLog = &statusLog;
    job.targetWindow = targetWindow;
    job.routineState = RoutineStarting;
}
