#pragma once

#include "RegistryKey.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

// The settings key as an INI file of the user's configuration folder, read by QSettings. A
// handle opened for writing gathers the values set through it and, as it closes, writes the
// whole file once, replaced through a new file and a rename (see ReplaceSettingsFile), so
// that running copies share it and a crash or a kill leaves the old or the new file. Texts
// that are UTF-8 are kept as strings, other bytes (a scrambled password) as a byte array;
// numbers as integers. A file larger than RegistryKeySizeLimit is neither read nor replaced.
class QtRegistryKey : public RegistryKey {
public:
    explicit QtRegistryKey(QString filePath);
    ~QtRegistryKey() override;

    bool Create(Access access) override;
    bool QueryText(std::string_view name, char* buffer, std::uint32_t& size) override;
    bool QueryNumber(std::string_view name, std::int32_t& value) override;
    bool SetText(std::string_view name, std::string_view text) override;
    bool SetNumber(std::string_view name, std::int32_t value) override;
    bool Close() override;
    std::string Failure() const override { return failure; }

private:
    bool Writable() const { return settings && access != Access::Read; }
    bool SetValue(std::string_view name, QVariant value);
    bool WriteFile();

    QString filePath;
    Access access = Access::Read;
    std::unique_ptr<QSettings> settings;
    // What a handle for writing puts in the file: the file's values as it was opened, and
    // those set since.
    QMap<QString, QVariant> values;
    bool changed = false;
    std::string failure;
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
