#pragma once

#include "MainDlgSettings.h"

#include <cstdint>
#include <string>

class RegistryKeyFactory;

// Keeps the main dialog's settings from one run of the program to the next, as named values
// of one key. The password is stored scrambled; every other value unchanged.
class SettingsStore {
public:
    static constexpr const char* RegistryErrorMessage =
        "An error occurred while accessing registry.";
    static constexpr std::uint32_t TextBufferSize = 20000;
    static constexpr int UploadLineLimit = 1023;

    SettingsStore(RegistryKeyFactory& registry, MainDlgSettings& settings,
                  SettingsMessageFunction showMessage);

    // Fills the setting members; run at the end of the dialog's constructor.
    void LoadSettings();
    // Selects the saved colour depths and fills the upload list; run when the dialog's window
    // is set up, after both lists were filled and set to "auto-detect".
    void LoadListSettings(MainDlgSettingsControls controls);
    // Writes every setting back; run on the way out of the program.
    void SaveSettings(MainDlgSettingsControls controls);

    static std::string ScramblePassword(const std::string& password);
    static std::string UnscramblePassword(const std::string& scrambled);

private:
    RegistryKeyFactory& registry;
    MainDlgSettings& settings;
    SettingsMessageFunction showMessage;
};
