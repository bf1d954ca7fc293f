#include "X11Desktop.h"

#include "X11Bell.h"
#include "X11Connection.h"
#include "X11ScreenCopy.h"
#include "X11Windows.h"

struct X11Desktop::Parts {
    explicit Parts(std::unique_ptr<X11Connection> opened)
        : connection(std::move(opened)), screenCopy(*connection), windows(*connection),
          bell(*connection) {}

    std::unique_ptr<X11Connection> connection;
    X11ScreenCopy screenCopy;
    X11Windows windows;
    X11Bell bell;
};

std::unique_ptr<X11Desktop> X11Desktop::Open(const char* displayName) {
    std::unique_ptr<X11Connection> connection = X11Connection::Open(displayName);
    if (!connection) {
        return nullptr;
    }
    return std::unique_ptr<X11Desktop>(
        new X11Desktop(std::make_unique<Parts>(std::move(connection))));
}

X11Desktop::X11Desktop(std::unique_ptr<Parts> parts) : parts(std::move(parts)) {}

X11Desktop::~X11Desktop() = default;

bool X11Desktop::CopyScreen(ScreenBitmap& copy) {
    return parts->screenCopy.CopyScreen(copy);
}

std::vector<PaletteColor> X11Desktop::SystemPalette() {
    return parts->screenCopy.SystemPalette();
}

std::vector<WindowHandle> X11Desktop::TopLevelWindows() {
    return parts->windows.TopLevelWindows();
}

void X11Desktop::ShowMaximized(WindowHandle window) {
    parts->windows.ShowMaximized(window);
}

void X11Desktop::Minimize(WindowHandle window) {
    parts->windows.Minimize(window);
}

void X11Desktop::Beep(int frequency, int duration) {
    parts->bell.Beep(frequency, duration);
}

std::vector<TitledWindow> X11Desktop::TitledTopLevelWindows() {
    return parts->windows.TitledTopLevelWindows();
}

bool X11Desktop::FlashWindow(WindowHandle window) {
    return parts->windows.FlashWindow(window);
}
