#pragma once

#include "ExportJob.h"
#include "MainDlgSettings.h"

class TextControl;

// The first of Start's checks on `settings` that fails, as the text that names it; null when
// they all pass. The dialog and the headless run check alike.
const char* SettingsCheckMessage(const MainDlgSettings& settings);

// Fills `job` for a run of `settings` with the colour depths selected in `controls`, their
// upload list and `statusLog`, with `routineState` RoutineStarting once all is set.
void FillExportJob(ExportJob& job, const MainDlgSettings& settings,
                   MainDlgSettingsControls controls, TextControl& statusLog,
                   WindowHandle targetWindow);
