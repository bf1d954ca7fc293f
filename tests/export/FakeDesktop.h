#pragma once

#include "Desktop.h"

#include <functional>
#include <string>
#include <vector>

// A desktop that records what is done to it, each entry stamped by `stamp` (the fake time).
class FakeDesktop : public Desktop {
public:
    bool CopyScreen(ScreenBitmap& copy) override {
        Record("copy");
        if (whenCopied) {
            whenCopied();
        }
        if (!screenReadable) {
            if (whenUnreadable) {
                whenUnreadable();
            }
            return false;
        }
        copy = screen;
        return true;
    }
    std::vector<PaletteColor> SystemPalette() override { return palette; }
    std::vector<WindowHandle> TopLevelWindows() override { return windows; }
    void ShowMaximized(WindowHandle window) override { Record("show " + std::to_string(window)); }
    void Minimize(WindowHandle window) override { Record("minimize " + std::to_string(window)); }
    void Beep(int frequency, int duration) override {
        Record("beep " + std::to_string(frequency) + " " + std::to_string(duration));
    }

    ScreenBitmap screen;
    bool screenReadable = true;
    // Called at every copy, before its outcome: a desktop that tells the run it waits.
    std::function<void()> whenCopied;
    // Called when the screen is not read, as a desktop that tells the run why.
    std::function<void()> whenUnreadable;
    std::vector<PaletteColor> palette;
    std::vector<WindowHandle> windows;
    std::function<long long()> stamp;
    // "what" or "what@stamp" when a stamp is set.
    std::vector<std::string> calls;

private:
    void Record(const std::string& what) {
        calls.push_back(stamp ? what + "@" + std::to_string(stamp()) : what);
    }
};
