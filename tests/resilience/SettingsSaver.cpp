// Saves the program's settings again and again, each time a new generation of values, and
// prints "saved N" after each: whatever moment a kill ends it at, the settings file must
// hold one whole generation.
#include "QtRegistryKey.h"
#include "SettingsDump.h"
#include "SettingsStore.h"

#include <QGuiApplication>
#include <cstdio>

namespace {

constexpr int ListLines = 300;

void FillGeneration(SettingsDialog& dialog, int generation) {
    const std::string name = std::to_string(generation);
    dialog.settings.captureFile = "/home/anna/capture-" + name + ".bmp";
    dialog.settings.imageFile = "/srv/www/image-" + name + ".gif";
    dialog.settings.animationFile = "/srv/www/movie-" + name + ".gif";
    std::string list;
    for (int line = 0; line < ListLines; ++line) {
        list += "/srv/www/generation-" + name + "/file-" + std::to_string(line) + ".gif\r\n";
    }
    dialog.uploadList.SetText(list);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QtRegistryKeyFactory registry;
    SettingsDialog dialog;
    SettingsStore store(registry, dialog.settings, [](const std::string& text) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    });
    for (int generation = 1;; ++generation) {
        FillGeneration(dialog, generation);
        std::printf(store.SaveSettings(dialog.Controls()) ? "saved %d\n" : "failed %d\n",
                    generation);
        std::fflush(stdout);
    }
}
