/*
 * Tells from the environment whether the session is Wayland, opens the X11 desktop behind the
 * common desktop interface, and sets Qt's platform choice for a Wayland session. The X11 wrapper
 * passes its calls straight to the desktop it owns and answers only CanActivateWindows itself.
 */
#include "SessionPlatform.h"

#include "SessionChoice.h"
#include "X11Desktop.h"

#include <cstdlib>
#include <cstring>

namespace {

// The X display's desktop, as it always was.
class X11SessionDesktop final : public SessionDesktop {
public:
    explicit X11SessionDesktop(std::unique_ptr<X11Desktop> desktop) : desktop(std::move(desktop)) {}

    bool CopyScreen(ScreenBitmap& copy) override { return desktop->CopyScreen(copy); }
    std::vector<PaletteColor> SystemPalette() override { return desktop->SystemPalette(); }
    std::vector<WindowHandle> TopLevelWindows() override { return desktop->TopLevelWindows(); }
    void ShowMaximized(WindowHandle window) override { desktop->ShowMaximized(window); }
    void Minimize(WindowHandle window) override { desktop->Minimize(window); }
    void Beep(int frequency, int duration) override { desktop->Beep(frequency, duration); }
    std::vector<TitledWindow> TitledTopLevelWindows() override {
        return desktop->TitledTopLevelWindows();
    }
    bool FlashWindow(WindowHandle window) override { return desktop->FlashWindow(window); }
    bool CanActivateWindows() override { return true; }

private:
    std::unique_ptr<X11Desktop> desktop;
};

// A variable set to an empty string counts as unset here, so an empty WAYLAND_DISPLAY does not
// make the session a Wayland one.
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

bool IsWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return IsSet("WAYLAND_DISPLAY") || (type != nullptr && std::strcmp(type, "wayland") == 0);
}

std::unique_ptr<SessionDesktop> OpenX11SessionDesktop() {
    std::unique_ptr<X11Desktop> desktop = X11Desktop::Open();
    // The wrapper calls through its pointer without a check, so it is built only around a desktop
    // that opened; callers get null otherwise.
    if (!desktop) {
        return nullptr;
    }
    return std::make_unique<X11SessionDesktop>(std::move(desktop));
}

void PrepareSessionPlatform() {
    if (IsWaylandSession() && !IsSet("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "wayland;xcb", 0);
    }
}
