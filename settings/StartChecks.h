#pragma once

#include "ExportJob.h"
#include "MainDlgSettings.h"

#include <string>

class FileAccess;
class TextControl;

// The first of Start's checks on `settings` that fails, as the text that names it; null when
// they all pass. The dialog and the headless run check alike.
const char* SettingsCheckMessage(const MainDlgSettings& settings);

// The check that follows them: the first folder of the capture file, the image or the
// animation that is missing outside the user's home, as the text that names it; empty when
// there is none. A missing folder inside the home passes, since the run makes it.
std::string FolderCheckMessage(const MainDlgSettings& settings, FileAccess& files);

// Fills `job` for a run of `settings` with the colour depths selected in `controls`, their
// upload list and `statusLog`, with `routineState` RoutineStarting once all is set.
void FillExportJob(ExportJob& job, const MainDlgSettings& settings,
                   MainDlgSettingsControls controls, TextControl& statusLog,
                   WindowHandle targetWindow);
