#pragma once

#include "WindowHandle.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TextControl;
class UpdateOutcomeSink;

// Run states of ExportJob::routineState.
enum RoutineState : std::int32_t {
    RoutineIdle = 0,
    RoutineStarting = -922,
    RoutineRunning = -1,
    RoutineStopRequested = 1,
};

// Position of "auto-detect" in the colour-depth lists; positions 0 to 6 are 2 to 8 bits.
inline constexpr int AutoDetectDepthIndex = 7;

// The settings of one export run. Start fills every field before it creates the worker;
// from then on the worker only reads them, and routineState is the one field both threads
// write.
struct ExportJob {
    std::string captureFile;
    std::string imageFile;
    std::string animationFile;
    std::string remoteLocation;
    std::string ftpPassword;
    std::string ftpLogin;
    std::string imageComment;
    std::string animationComment;
    std::int32_t rate = 0;
    std::int32_t span = 0;
    std::int32_t imageDepth = AutoDetectDepthIndex;
    std::int32_t animationDepth = AutoDetectDepthIndex;
    std::uint8_t disconnectAfterTransfer = 0;
    // The upload list's lines as Start read them (UploadListLines); the list is not read again
    // during the run.
    std::vector<std::string> uploadList;
    TextControl* statusLog = nullptr; // owned by the main dialog
    std::atomic<std::int32_t> routineState{RoutineIdle};
    std::int32_t frameDelay = 0;
    std::int32_t skipMinutes = 0;
    std::int32_t captureInterval = 0;
    std::uint8_t captureEnabled = 0;
    std::uint8_t beepBeforeCapture = 0;
    std::uint8_t activateBeforeCapture = 0;
    WindowHandle targetWindow = 0;
    std::uint8_t passiveMode = 0;
    std::uint8_t uploadViaTempFile = 0;
    std::uint8_t changedPartOnly = 0; // animation frames store only what changed
    // index.html and status.json are written and uploaded after the pictures
    std::uint8_t publishWebPage = 0;
    std::string publicAddress; // where the remote folder is seen, e.g. https://example.org/cam/
    // Told how every update ended; may be null. Must outlive the run.
    UpdateOutcomeSink* updateOutcomes = nullptr;
    // Why the desktop last gave no screen copy, as it told the run (DesktopRunOf); the
    // worker's own, written and read on its thread while the run lasts.
    std::string screenCopyFailure;
    // Set by the user interface while the run goes on: an update at once, from a fresh own
    // capture or from the capture file as it is; the routine's poll cycle takes it back.
    std::atomic<bool> publishNow{false};
};

// The lines of the upload list as a run takes them: each cut to the longest path an upload
// takes, empty ones included.
std::vector<std::string> UploadListLines(const TextControl& uploadList);

// The smallest depth from 2 to 8 bits whose table holds `colorCount` colours; 8 above 256.
int DepthForColorCount(std::size_t colorCount);
// Bits per pixel of the GIF image or the animation frame for a colour-depth list position;
// "auto-detect" and no selection (-1) both follow the colour count.
int ColorDepth(int depthIndex, std::size_t colorCount);
