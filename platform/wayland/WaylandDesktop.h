#pragma once

#include "PortalScreenshot.h"
#include "SessionDesktop.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

class WaylandToplevels;

// The desktop of a Wayland session. The screen is copied through the desktop's screenshot
// portal and cut to the primary output; windows are listed and brought up through the
// compositor's window management where it offers one (the foreign-toplevel manager of the
// wlroots compositors: sway, Hyprland, labwc, river; Plasma's, which KWin grants by the
// program's desktop entry), whose shared connection makes a handle mean the same window on
// every thread; the bell is XWayland's, where it runs. An instance is used by one thread.
class WaylandDesktop final : public SessionDesktop {
public:
    // Opens the desktop whose bell sounds instead, where one runs beside the compositor.
    using BellOpener = std::function<std::unique_ptr<Desktop>()>;

    // `run` as for OpenSessionDesktop; the desktop keeps a copy. Never null: the portal may
    // answer even where no compositor does.
    static std::unique_ptr<WaylandDesktop>
    Open(const DesktopRun* run, BellOpener openBell,
         std::chrono::milliseconds capturePatience = PortalScreenshot::Patience);
    ~WaylandDesktop() override;

    // False, with the portal's status log line unless the run was stopped, when the portal
    // refused, cancelled, failed, did not answer in time or is missing.
    bool CopyScreen(ScreenBitmap& copy) override;
    std::vector<PaletteColor> SystemPalette() override { return {}; }
    std::vector<WindowHandle> TopLevelWindows() override;
    void ShowMaximized(WindowHandle window) override;
    void Minimize(WindowHandle window) override;
    // The bell of the desktop `openBell` opens (XWayland's), at the first beep; silence
    // without one.
    void Beep(int frequency, int duration) override;
    std::vector<TitledWindow> TitledTopLevelWindows() override;
    // Wayland gives no client a way to ask for attention for another's window.
    bool FlashWindow(WindowHandle) override { return false; }
    bool CanActivateWindows() override;

private:
    WaylandDesktop(const DesktopRun* run, BellOpener openBell,
                   std::chrono::milliseconds capturePatience);
    void Report(std::string_view line);

    DesktopRun run;
    std::chrono::milliseconds capturePatience;
    WaylandToplevels* toplevels; // shared by the process; null without a compositor
    BellOpener openBell;
    std::unique_ptr<Desktop> bell;
    bool bellOpened = false;
};
