#pragma once

#include "RegistryKey.h"

#include <QString>
#include <memory>

class QSettings;

// The settings key as an INI file of the user's configuration folder, read and written by
// QSettings: every write replaces the file whole through a temporary file and a rename,
// under a lock file, so that running copies share it and a crash leaves the old or the new
// file. Texts that are UTF-8 are kept as strings, other bytes (a scrambled password) as a
// byte array; numbers as integers.
class QtRegistryKey : public RegistryKey {
public:
    explicit QtRegistryKey(QString filePath);
    ~QtRegistryKey() override;

    bool Create(Access access) override;
    bool QueryText(std::string_view name, char* buffer, std::uint32_t& size) override;
    bool QueryNumber(std::string_view name, std::int32_t& value) override;
    bool SetText(std::string_view name, std::string_view text) override;
    bool SetNumber(std::string_view name, std::int32_t value) override;
    void Close() override;

private:
    bool Writable() const { return settings && access != Access::Read; }

    QString filePath;
    Access access = Access::Read;
    std::unique_ptr<QSettings> settings;
};

// Handles onto "$XDG_CONFIG_HOME/Vellicor/Vellicor.conf" ("~/.config" when the variable is
// unset or not an absolute path), the folder looked up afresh for every handle.
class QtRegistryKeyFactory : public RegistryKeyFactory {
public:
    std::unique_ptr<RegistryKey> NewKey() override;
    // Whether the settings file is there, even empty.
    bool Exists() override;

    static QString SettingsFilePath();
};
