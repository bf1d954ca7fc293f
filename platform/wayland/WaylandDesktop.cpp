/*
 * Joins the screenshot portal, which supplies the pixels, to the process-wide WaylandToplevels
 * connection, which supplies the windows and the output layout. CopyScreen waits for the portal's
 * picture, has PrimaryPart work out the cut and passes the cut image to FillCopy. Window calls are
 * forwarded to the shared connection and become empty lists or no-ops where there is none. The
 * bell comes from a second desktop that is opened at the first beep.
 */
#include "WaylandDesktop.h"

#include "WaylandToplevels.h"

#include <QRect>
#include <cmath>

namespace {

// The part of the portal's picture that shows the primary output: the picture spans the
// whole layout, possibly at a higher scale than the logical pixels.
QRect PrimaryPart(const QImage& picture, WaylandToplevels* toplevels) {
    OutputRect primary;
    OutputRect layout;
    // The null test must come first, since it guards the call behind it; the width test keeps the
    // scale below from dividing by zero. Without a usable layout the whole picture is kept.
    if (toplevels == nullptr || !toplevels->PrimaryOutput(primary, layout) || layout.width <= 0 ||
        layout.height <= 0) {
        return picture.rect();
    }
    // With a picture 5760 wide over a layout 3840 wide the scale is 1.5, so a primary output at x
    // 1920 and 1920 wide becomes the part from 2880, 2880 wide. The layout's origin is subtracted
    // because it can be negative, while the picture starts at 0. Heights use the same scale.
    const double scale = static_cast<double>(picture.width()) / layout.width;
    const QRect part(static_cast<int>(std::lround((primary.x - layout.x) * scale)),
                     static_cast<int>(std::lround((primary.y - layout.y) * scale)),
                     static_cast<int>(std::lround(primary.width * scale)),
                     static_cast<int>(std::lround(primary.height * scale)));
    // Rounding can push the part a pixel past the edge, and QImage::copy would fill the excess
    // with blank pixels.
    const QRect kept = part.intersected(picture.rect());
    return kept.isEmpty() ? picture.rect() : kept;
}

// Expects 32-bit pixels, as each row is read as QRgb; the masks describe that layout.
void FillCopy(const QImage& picture, ScreenBitmap& copy) {
    copy.width = picture.width();
    copy.height = picture.height();
    copy.paletteIndices = false;
    copy.redMask = 0x00FF0000;
    copy.greenMask = 0x0000FF00;
    copy.blueMask = 0x000000FF;
    // Widened before multiplying, so that the product is not computed in int.
    copy.pixels.resize(static_cast<std::size_t>(copy.width) * copy.height);
    for (int y = 0; y < copy.height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        std::copy(row, row + copy.width,
                  copy.pixels.begin() + static_cast<std::ptrdiff_t>(y) * copy.width);
    }
}

} // namespace

std::unique_ptr<WaylandDesktop> WaylandDesktop::Open(const DesktopRun* run, BellOpener openBell,
                                                     std::chrono::milliseconds capturePatience) {
    return std::unique_ptr<WaylandDesktop>(
        new WaylandDesktop(run, std::move(openBell), capturePatience));
}

// The shared connection is looked up once, here: an instance made while no compositor answers
// stays without windows.
WaylandDesktop::WaylandDesktop(const DesktopRun* run, BellOpener openBell,
                               std::chrono::milliseconds capturePatience)
    : run(run ? *run : DesktopRun{}), capturePatience(capturePatience),
      toplevels(WaylandToplevels::Shared()), openBell(std::move(openBell)) {}

WaylandDesktop::~WaylandDesktop() = default;

bool WaylandDesktop::CopyScreen(ScreenBitmap& copy) {
    const PortalScreenshot::Result result = PortalScreenshot::Take(run, capturePatience);
    if (result.outcome == PortalScreenshot::Outcome::Taken) {
        const QImage picture = result.image.convertToFormat(QImage::Format_RGB32);
        FillCopy(picture.copy(PrimaryPart(picture, toplevels)), copy);
        return true;
    }
    if (result.outcome != PortalScreenshot::Outcome::Stopped) {
        Report(result.line);
    }
    return false;
}

void WaylandDesktop::Report(std::string_view line) {
    if (run.report) {
        run.report(line);
    }
}

std::vector<WindowHandle> WaylandDesktop::TopLevelWindows() {
    std::vector<WindowHandle> handles;
    if (toplevels != nullptr) {
        for (const auto& window : toplevels->Windows()) {
            handles.push_back(window.handle);
        }
    }
    return handles;
}

std::vector<TitledWindow> WaylandDesktop::TitledTopLevelWindows() {
    std::vector<TitledWindow> titled;
    if (toplevels != nullptr) {
        for (const auto& window : toplevels->Windows()) {
            if (!window.title.empty()) {
                titled.push_back({window.handle, window.title});
            }
        }
    }
    return titled;
}

void WaylandDesktop::ShowMaximized(WindowHandle window) {
    if (toplevels != nullptr) {
        toplevels->ShowMaximized(window);
    }
}

void WaylandDesktop::Minimize(WindowHandle window) {
    if (toplevels != nullptr) {
        toplevels->Minimize(window);
    }
}

bool WaylandDesktop::CanActivateWindows() {
    return toplevels != nullptr && toplevels->CanActivateWindows();
}

void WaylandDesktop::Beep(int frequency, int duration) {
    if (!bellOpened) {
        // An empty std::function would throw when called. The flag below is set even when no bell
        // came back, so a failed opening is not repeated at every beep.
        bell = openBell ? openBell() : nullptr;
        bellOpened = true;
    }
    if (bell) {
        bell->Beep(frequency, duration);
    }
}
