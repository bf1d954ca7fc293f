#pragma once

#include "SessionDesktop.h"

#include <memory>
#include <string>
#include <vector>

// The desktop of an X display, through Xlib. Each instance holds its own connection, so that
// the worker thread and the user-interface thread each open their own; an instance is used by
// one thread at a time. The header includes no Xlib header.
//
// Top-level windows are the client windows of the window manager (_NET_CLIENT_LIST, in the
// order the manager keeps it, oldest first), or the root's children when no window manager
// runs. A handle is the window's X id.
class X11Desktop final : public Desktop {
public:
    // Connects to the display `displayName`, or to $DISPLAY when it is null; null when no
    // display can be opened.
    static std::unique_ptr<X11Desktop> Open(const char* displayName = nullptr);
    ~X11Desktop() override;
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    bool CopyScreen(ScreenBitmap& copy) override;
    std::vector<PaletteColor> SystemPalette() override;
    std::vector<WindowHandle> TopLevelWindows() override;
    void ShowMaximized(WindowHandle window) override;
    void Minimize(WindowHandle window) override;
    // The X bell at that pitch and duration; the bell's previous pitch and duration are set
    // back right after.
    void Beep(int frequency, int duration) override;

    // The top-level windows with a non-empty title, in the order of TopLevelWindows. Titles
    // come from _NET_WM_NAME, else WM_NAME, whole (no length cut).
    std::vector<TitledWindow> TitledTopLevelWindows();
    // Asks the window manager to draw attention to a top-level window
    // (_NET_WM_STATE_DEMANDS_ATTENTION); the manager clears it when the window is next
    // activated. False when `window` is not a top-level window.
    bool FlashWindow(WindowHandle window);

private:
    // The display's connection and the screen copy, window operations and bell on it.
    struct Parts;
    explicit X11Desktop(std::unique_ptr<Parts> parts);

    std::unique_ptr<Parts> parts;
};
