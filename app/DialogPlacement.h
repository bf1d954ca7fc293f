#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

// Keeps a top-level window inside its screen's available area, title bar included, once the
// window manager has framed it; where the frame cannot fit, its top-left corner stays on the
// screen. The window forwards its show, first expose and moves to it.
//
// The frame is known only once the window manager has put it around the window, which on a
// busy machine may be seconds after the window is first on screen, and the window manager may
// still move the window after framing it. So placement looks at the frame until it has lain
// inside the screen for a moment, on a timer and at every move, for as long as a frame may
// take to come (none comes without a window manager).
class DialogPlacement : public QObject {
public:
    explicit DialogPlacement(QWidget& window);

    // The window shown by the program: its frame is to be placed.
    void Shown();
    // The window on screen at last.
    void Exposed();
    // The window moved, as the window manager framing it does.
    void Moved() { KeepOnScreen(); }

private:
    // Moves the framed window into the screen's available area.
    void KeepOnScreen();
    void Done();

    QWidget& window;
    bool pending = false;    // shown, not yet known to lie inside the screen
    QTimer looks;            // the next look at the frame
    QDeadlineTimer patience; // the end of the wait for a frame
    QElapsedTimer inside;    // since when the frame lies inside the screen; invalid while not
};
