#pragma once

#include "ExportJob.h"
#include "MainDlgSettings.h"
#include "MemoryTextControl.h"
#include "QtRegistryKey.h"
#include "SettingsStore.h"

#include <QTemporaryDir>

// The settings file of a configuration folder of the test's own ($XDG_CONFIG_HOME).
struct SettingsFileFixture {
    QTemporaryDir folder;
    QtRegistryKeyFactory registry;

    bool SetUp() const {
        qputenv("XDG_CONFIG_HOME", folder.filePath("config").toLocal8Bit());
        return folder.isValid();
    }

    // Stores `settings` as Exit stores them, both colour depths "auto-detect" and the upload
    // list's lines; the password goes to `secrets`, or scrambled into the file without one.
    void Save(MainDlgSettings settings, SecretStore* secrets = nullptr,
              const std::string& uploadList = {}) {
        AutoDetect image;
        AutoDetect animation;
        MemoryTextControl upload;
        upload.SetText(uploadList);
        SettingsStore(
            registry, settings, [](const std::string& text) { qWarning("%s", text.c_str()); },
            secrets)
            .SaveSettings({image, animation, upload});
    }

private:
    class AutoDetect : public ListSelection {
    public:
        int GetCurSel() const override { return AutoDetectDepthIndex; }
        void SetCurSel(int) override {}
    };
};
