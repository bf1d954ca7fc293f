#include "DialogPlacement.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>

namespace {

constexpr std::chrono::milliseconds LookInterval{50};
// How long the frame lies inside the screen before placement is done with it.
constexpr std::chrono::milliseconds SettleTime{2000};
// How long placement waits for a frame at all.
constexpr std::chrono::seconds FramePatience{30};

} // namespace

DialogPlacement::DialogPlacement(QWidget& window) : window(window) {
    looks.setInterval(LookInterval);
    connect(&looks, &QTimer::timeout, this, &DialogPlacement::KeepOnScreen);
}

void DialogPlacement::Shown() {
    pending = true;
    patience.setRemainingTime(FramePatience);
    inside.invalidate();
    looks.start();
}

void DialogPlacement::Exposed() {
    QMetaObject::invokeMethod(this, &DialogPlacement::KeepOnScreen, Qt::QueuedConnection);
}

void DialogPlacement::KeepOnScreen() {
    if (!pending) {
        return;
    }
    if (patience.hasExpired()) {
        Done();
        return;
    }
    const QScreen* display = window.screen();
    const QWindow* handle = window.windowHandle();
    // Until the window manager has framed it, the window does not know its title bar: centred
    // on a small screen, or at a large scale factor, that bar can end up above the screen.
    // The frame is asked of the window system each time: the widget learns of a frame only
    // when the window moves, and a window manager that frames a window late, around the
    // place where it already lies, does not move it.
    if (display == nullptr || handle == nullptr || !window.isVisible() || window.isMinimized() ||
        handle->frameGeometry() == handle->geometry()) {
        inside.invalidate();
        return;
    }
    const QRect frame = handle->frameGeometry();
    const QRect area = display->availableGeometry();
    // Where the whole frame cannot fit, its top-left corner stays on the screen.
    const QPoint onScreen(
        std::max(area.left(), std::min(frame.left(), area.left() + area.width() - frame.width())),
        std::max(area.top(), std::min(frame.top(), area.top() + area.height() - frame.height())));
    if (onScreen != frame.topLeft()) {
        inside.invalidate();
        window.move(onScreen);
    } else if (!inside.isValid()) {
        inside.start();
    } else if (inside.hasExpired(SettleTime.count())) {
        Done();
    }
}

void DialogPlacement::Done() {
    pending = false;
    looks.stop();
}
