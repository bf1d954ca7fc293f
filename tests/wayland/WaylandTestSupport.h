#pragma once

#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

// How long the desktop may take under load to show a window or answer.
inline constexpr auto Patience = std::chrono::seconds(20);

// Polls `done` every 20 ms, handling Qt events between, for at most `patience`.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = Patience);

// A window of one colour (RRGGBB), native ("wayland") or through XWayland ("xcb"); closed
// when the object goes.
class TestWindow {
public:
    TestWindow(const QString& title, const QString& color, const QString& platform);
    ~TestWindow();
    void Close();

private:
    std::unique_ptr<QProcess> process;
};

// sway's own view of the window titled `title` (its tree node), empty when it has none.
QJsonObject SwayWindow(const QString& title);
// Runs swaymsg with `arguments`; true when it succeeded.
bool SwayCommand(const QStringList& arguments);
// grim's picture of one output, as 32-bit RGB.
QImage GrimPicture(const QString& output = QStringLiteral("HEADLESS-1"));
// A 32-bit BMP file as written by the own capture, as 32-bit RGB; null when it is not one.
QImage ReadCaptureFile(const std::string& path);
// The colour of every pixel of `picture` the same as `rgb`.
bool IsSolid(const QImage& picture, QRgb rgb);
