#pragma once

#include "MainDlgSettings.h"
#include "SecretStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class RegistryKey;
class RegistryKeyFactory;
class TextControl;
struct SettingRow;

// Keeps the main dialog's settings from one run of the program to the next, as named values
// of one key. The password goes to the desktop's secret store, with the empty text in its
// value, or is stored scrambled where no secret store takes it; every other value unchanged.
class SettingsStore {
public:
    static constexpr const char* RegistryErrorMessage =
        "An error occurred while accessing registry.";
    // A save that failed, where the key tells where and why: the prefix of that.
    static constexpr const char* SaveFailurePrefix = "The settings could not be saved to ";
    static constexpr const char* SaveFailedMessage = "The settings could not be saved.";
    // A key that cannot be read, where it tells where and why.
    static constexpr const char* ReadFailurePrefix = "The settings could not be read from ";
    static constexpr const char* UploadListTooLargeMessage =
        "The list of files to upload is longer than 1 MiB. Please shorten it.";
    static constexpr std::uint32_t TextBufferSize = 20000;
    static constexpr int UploadLineLimit = 1023;
    // The most the upload list holds as stored; Start refuses a longer one.
    static constexpr std::size_t UploadListSizeLimit = 1024 * 1024;

    // Without a secret store the password is always stored scrambled.
    SettingsStore(RegistryKeyFactory& registry, MainDlgSettings& settings,
                  SettingsMessageFunction showMessage, SecretStore* secrets = nullptr);
    // A background read answers to the store at its place.
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Fills the setting members; run at the end of the dialog's constructor. Where no settings
    // were ever stored they get FirstRunSettings, and nothing is stored until they are saved.
    // A secret store that reads in the background fills the password when it answers, unless
    // the automatic start needs it at once; an answer that finds the password already set
    // leaves it.
    void LoadSettings();
    // Selects the saved colour depths and fills the upload list; run when the dialog's window
    // is set up, after both lists were filled and set to "auto-detect".
    void LoadListSettings(MainDlgSettingsControls controls);
    // Writes every setting back, in one write of the key; run on the way out of the program.
    // A save that fails says so, with where and why where the key tells, and stores nothing.
    bool SaveSettings(MainDlgSettingsControls controls);

    // The upload list's lines as stored: each followed by "?", empty lines left out, each cut
    // to UploadLineLimit bytes.
    static std::string UploadListText(const TextControl& uploadList);
    // Start's refusal of an upload list longer than UploadListSizeLimit; null for one it takes.
    static const char* UploadListRefusal(const TextControl& uploadList);

    // Values that Start accepts, the files in "Vellicor" of the user's pictures folder
    // ("$XDG_PICTURES_DIR", else "~/Pictures"), passive mode and the temporary upload name.
    static MainDlgSettings FirstRunSettings();
    // True while the password is kept in the secret store and the store has not handed it out
    // (it did not answer, or its answer is still to come).
    bool KeptPasswordUnread() const { return keptSecret == KeptSecret::Unknown; }

    // The account the secret store files the password under: the login and the location.
    static std::string PasswordAccount(const MainDlgSettings& settings);

private:
    // What the secret store held for the password when it was last read or written; Unknown
    // also while its answer is still to come.
    enum class KeptSecret { None, Held, Unknown };

    void LoadSetting(RegistryKey& key, const SettingRow& row);
    void LoadPassword(RegistryKey& key, std::string_view name);
    void LoadListSetting(RegistryKey& key, const SettingRow& row,
                         const MainDlgSettingsControls& controls);
    bool SaveSetting(RegistryKey& key, const SettingRow& row,
                     const MainDlgSettingsControls& controls);
    void ReadKeptPassword();
    void TakeKeptPassword(SecretStore::Result result, const std::string& password);
    std::string StoredPassword();

    RegistryKeyFactory& registry;
    MainDlgSettings& settings;
    SettingsMessageFunction showMessage;
    SecretStore* secrets;
    KeptSecret keptSecret = KeptSecret::None;
    std::string keptAccount;
    // A background read whose answer has not come; a save makes it out of date.
    bool readPending = false;
    // An answer of the secret store that comes after the store has gone is dropped.
    std::shared_ptr<SettingsStore*> alive = std::make_shared<SettingsStore*>(this);
};
