#include "QtRegistryKey.h"
#include "SettingsDump.h"
#include "SettingsStore.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstring>

// A second process on the same settings file: "load" prints what it reads, "save" stores
// the distinct settings of the tests.
int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    // As in the program, the values of a file may be images and icons.
    QGuiApplication app(argc, argv);
    QtRegistryKeyFactory registry;
    SettingsDialog dialog;
    SettingsStore store(registry, dialog.settings, [](const std::string& text) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    });
    if (std::strcmp(argv[1], "load") == 0) {
        store.LoadSettings();
        store.LoadListSettings(dialog.Controls());
        std::fputs(Dump(dialog).c_str(), stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "save") == 0) {
        FillDistinct(dialog);
        store.SaveSettings(dialog.Controls());
        return 0;
    }
    return 2;
}
