#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// Gives the main dialog's status log the room the dialog gains beyond its template's size:
// the log and its group box grow by the added width and height, and every other control keeps
// its place and size. The separator beside the buttons runs the dialog's full height, or,
// once the log reaches past it, down to the log's group box.
class StatusLogLayout {
public:
    // Takes the geometry the template gave; `dialog` holds the main dialog's controls.
    explicit StatusLogLayout(QWidget& dialog);

    // Lays the controls out for the dialog at `size` (never below the template's).
    void Apply(QSize size);

private:
    struct Placed {
        QWidget* widget = nullptr;
        QRect rect; // as the template places it
    };

    QSize templateSize;
    Placed log;
    Placed group;
    Placed separator;
};
