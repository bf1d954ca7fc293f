#include "DialogPlacement.h"

#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>

namespace {

// How often, and how many times, placement looks again for the window manager's frame.
constexpr std::chrono::milliseconds PlacementRetryInterval{50};
constexpr int PlacementRetries = 40;

} // namespace

void DialogPlacement::Shown() {
    placementPending = true;
    placementRetries = PlacementRetries;
}

void DialogPlacement::Exposed() {
    QMetaObject::invokeMethod(this, &DialogPlacement::KeepOnScreen, Qt::QueuedConnection);
}

void DialogPlacement::KeepOnScreen() {
    // Centred before the window manager framed it, the window does not know its title bar
    // yet: on a small screen, or a large scale factor, that bar can end up above the screen.
    // The frame is known once the window manager has put it around the window, which may be
    // after the window is first on screen: until then every move looks again, and so does a
    // short retry (a frame that never comes, as without a window manager, ends it).
    const QScreen* display = window.screen();
    const QRect frame = window.frameGeometry();
    if (!placementPending || display == nullptr || !window.isVisible() || window.isMinimized()) {
        return;
    }
    if (frame == window.geometry()) {
        if (placementRetries > 0) {
            --placementRetries;
            QTimer::singleShot(PlacementRetryInterval, this, &DialogPlacement::KeepOnScreen);
        }
        return;
    }
    placementPending = false;
    const QRect area = display->availableGeometry();
    // Where the whole frame cannot fit, its top-left corner stays on the screen.
    const QPoint inside(
        std::max(area.left(), std::min(frame.left(), area.left() + area.width() - frame.width())),
        std::max(area.top(), std::min(frame.top(), area.top() + area.height() - frame.height())));
    if (inside != frame.topLeft()) {
        window.move(inside);
    }
}
