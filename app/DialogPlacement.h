#pragma once

#include <QObject>

class QWidget;

// Keeps a top-level window inside its screen's available area, title bar included, once the
// window manager has framed it; where the frame cannot fit, its top-left corner stays on the
// screen. The window forwards its show, first expose and moves to it.
class DialogPlacement : public QObject {
public:
    explicit DialogPlacement(QWidget& window) : window(window) {}

    // The window shown by the program: its frame is to be placed.
    void Shown();
    // The window on screen at last.
    void Exposed();
    // The window moved, as the window manager framing it does.
    void Moved() { KeepOnScreen(); }

private:
    // Moves the framed window into the screen's available area.
    void KeepOnScreen();

    QWidget& window;
    bool placementPending = false; // shown, not yet moved inside the screen
    int placementRetries = 0;      // looks left for the frame
};
