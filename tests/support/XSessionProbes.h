#pragma once

// Looks at the test's own windows in a real X session as the X server has them, and drives
// them with xdotool, as a person's mouse and keyboard would.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

// The window that the notification area embeds for the icon (Qt's own for this protocol);
// null while there is none on screen.
QWidget* TrayIconWindow();

// Runs xdotool, the UI thread serving its events meanwhile, as it does while a person clicks;
// true when xdotool succeeded within 30 s.
bool XdoTool(const QStringList& arguments);
bool ClickAt(QPoint point, int button, int repeat = 1);

// One look at the X window `windowId` (as xwininfo takes it), the UI thread serving its
// events meanwhile: where it is on the screen, inside the window manager's frame (empty when
// there is no such window), and whether it is mapped there.
struct XWindowLook {
    QRect rect;
    bool viewable = false;
};
XWindowLook LookAt(const QString& windowId);
XWindowLook LookAt(const QWidget& window);
QRect XWindowRect(const QString& windowId);
QRect XWindowRect(const QString& windowId);
QRect XWindowRect(const QWidget& window);
// Mapped on the screen, as the X server has it (a minimised or hidden window is not).
bool Viewable(const QWidget& window);
// Where Qt believes `widget` is on the screen.
QRect ScreenRect(const QWidget& widget);
