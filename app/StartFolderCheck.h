#pragma once

#include <string>

struct MainDlgSettings;

// Start's check of the run's folders on this system: the message that names the first missing
// folder outside the user's home, or empty. The dialog and the headless run check alike.
std::string StartFolderCheck(const MainDlgSettings& settings);
