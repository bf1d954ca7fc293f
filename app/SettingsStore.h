#pragma once

#include "MainDlgSettings.h"

#include <cstdint>
#include <string>

class RegistryKeyFactory;
class SecretStore;

// Keeps the main dialog's settings from one run of the program to the next, as named values
// of one key. The password goes to the desktop's secret store, with the empty text in its
// value, or is stored scrambled where no secret store takes it; every other value unchanged.
class SettingsStore {
public:
    static constexpr const char* RegistryErrorMessage =
        "An error occurred while accessing registry.";
    static constexpr std::uint32_t TextBufferSize = 20000;
    static constexpr int UploadLineLimit = 1023;

    // Without a secret store the password is always stored scrambled.
    SettingsStore(RegistryKeyFactory& registry, MainDlgSettings& settings,
                  SettingsMessageFunction showMessage, SecretStore* secrets = nullptr);

    // Fills the setting members; run at the end of the dialog's constructor. Where no settings
    // were ever stored they get FirstRunSettings, and nothing is stored until they are saved.
    void LoadSettings();
    // Selects the saved colour depths and fills the upload list; run when the dialog's window
    // is set up, after both lists were filled and set to "auto-detect".
    void LoadListSettings(MainDlgSettingsControls controls);
    // Writes every setting back; run on the way out of the program.
    void SaveSettings(MainDlgSettingsControls controls);

    // Values that Start accepts, the files in "Vellicor" of the user's pictures folder
    // ("$XDG_PICTURES_DIR", else "~/Pictures"), passive mode and the temporary upload name.
    static MainDlgSettings FirstRunSettings();
    static std::string ScramblePassword(const std::string& password);
    static std::string UnscramblePassword(const std::string& scrambled);
    // The account the secret store files the password under: the login and the location.
    static std::string PasswordAccount(const MainDlgSettings& settings);

private:
    // What the secret store held for the password when it was last read or written.
    enum class KeptSecret { None, Held, Unknown };

    void ReadKeptPassword();
    std::string StoredPassword();

    RegistryKeyFactory& registry;
    MainDlgSettings& settings;
    SettingsMessageFunction showMessage;
    SecretStore* secrets;
    KeptSecret keptSecret = KeptSecret::None;
    std::string keptAccount;
};
