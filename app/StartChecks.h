#pragma once

#include "ExportJob.h"
#include "MainDlgSettings.h"

class TextControl;

// What Start takes from the dialog's controls besides the setting members.
struct StartControls {
    int imageDepth = AutoDetectDepthIndex;
    int animationDepth = AutoDetectDepthIndex;
    TextControl* uploadList = nullptr;
    TextControl* statusLog = nullptr;
};

// The first of Start's checks on `settings` that fails, as the text that names it; null when
// they all pass. The dialog and the headless run check alike.
const char* SettingsCheckMessage(const MainDlgSettings& settings);

// Fills `job` for a run of `settings`, with `routineState` RoutineStarting once all is set.
void FillExportJob(ExportJob& job, const MainDlgSettings& settings, const StartControls& controls,
                   WindowHandle targetWindow);
