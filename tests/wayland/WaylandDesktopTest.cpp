// The Wayland desktop on a real compositor (tests/support/wayland-session.sh: headless sway,
// XWayland, the screenshot portal), checked against sway's and grim's own views.
#include "WaylandDesktop.h"

#include "PosixFileAccess.h"
#include "ScreenCapture.h"
#include "SessionDesktop.h"
#include "SystemSession.h"
#include "WaylandTestSupport.h"
#include "WindowList.h"
#include "XBellProbe.h"

#include <QColor>
#include <QDBusConnection>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

// Checks the desktop that SystemSession opens in a Wayland session: what it captures, lists,
// activates and rings. Tests with windows open them in known colours, wait until the compositor
// shows them, then let the desktop act and compare the outcome with what sway and grim report.
// Captures run through OnWorker on a thread with a second desktop of its own, while the fixture's
// desktop stays on the test thread, and window handles pass between the two. The last test needs a
// session without a compositor and does without the fixture.
const QString NativeTitle = QStringLiteral("Vellicor native test window");
const QString XTitle = QStringLiteral("Vellicor XWayland test window");
// Without alpha bits, so the pixels read in this file are masked with 0xFFFFFF before they are
// compared.
constexpr QRgb NativeColor = 0x3366CC;
constexpr QRgb XWaylandColor = 0xCC9933;

QString Hex(QRgb rgb) {
    // Six digits with leading zeros, as the test window puts a "#" in front: 0x3366CC gives
    // "3366cc".
    return QStringLiteral("%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

bool IsShown(const QString& title) {
    const QJsonObject node = SwayWindow(title);
    return !node.isEmpty() && node.value(QStringLiteral("visible")).toBool();
}

// The output's picture once a window of `rgb` fills the part sway gave it.
bool ShowsColor(const QString& title, QRgb rgb) {
    const QJsonObject rect = SwayWindow(title).value(QStringLiteral("rect")).toObject();
    const QImage picture = GrimPicture();
    // Samples the middle of the window, away from any border: a window at 512,0 that is 512 wide
    // and 768 high is read at 768,384.
    const QPoint centre(
        rect.value(QStringLiteral("x")).toInt() + rect.value(QStringLiteral("width")).toInt() / 2,
        rect.value(QStringLiteral("y")).toInt() + rect.value(QStringLiteral("height")).toInt() / 2);
    return !picture.isNull() && picture.rect().contains(centre) &&
           (picture.pixel(centre) & 0xFFFFFF) == rgb;
}

// Runs `work` with a desktop of its own on a worker thread, as the export routine does, while
// this thread goes on handling events.
bool OnWorker(const std::function<void(SessionDesktop&)>& work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Opened here, not handed in, so the desktop is made, used and destroyed on the worker.
        const std::unique_ptr<SessionDesktop> desktop = SystemSession().OpenSessionDesktop();
        if (desktop) {
            work(*desktop);
        }
        done = true;
    });
    const bool ended = WaitUntil([&] { return done.load(); }, std::chrono::seconds(90));
    if (ended) {
        worker.join();
    } else {
        worker.detach();
    }
    // True says just that the worker ended: without a desktop `work` is skipped, so callers check
    // results of their own.
    return ended;
}

bool CaptureOnWorker(const std::string& path) {
    bool captured = false;
    PosixFileAccess files;
    // `captured` is read after the worker has been joined, and on a timeout not at all.
    return OnWorker([&](SessionDesktop& desktop) {
               captured = CaptureScreenToFile(desktop, files, path);
           }) &&
           captured;
}

WindowHandle HandleOf(SessionDesktop& desktop, const QString& title) {
    for (const TitledWindow& window : desktop.TitledTopLevelWindows()) {
        if (window.title == title.toStdString()) {
            return window.handle;
        }
    }
    // 0 serves as "no window of this title"; with several of one title the first listed wins.
    return 0;
}

class WaylandDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // As in the program, this thread has the process's bus in use (the notification-area
        // icon, the secret store) before the routine's thread asks the portal.
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        desktop = SystemSession().OpenSessionDesktop();
        ASSERT_NE(dynamic_cast<WaylandDesktop*>(desktop.get()), nullptr)
            << "a Wayland session picks the Wayland desktop";
    }

    std::string CapturePath() const {
        return folder.filePath(QStringLiteral("capture.bmp")).toStdString();
    }

    QTemporaryDir folder;
    std::unique_ptr<SessionDesktop> desktop;
};

} // namespace

TEST_F(WaylandDesktopTest, CaptureFileHoldsGrimsPictureOfTheScreen) {
    TestWindow window(NativeTitle, Hex(NativeColor), QStringLiteral("wayland"));
    // The window has to be painted before the capture, otherwise the capture and grim's later
    // picture could show different moments.
    ASSERT_TRUE(
        WaitUntil([] { return IsShown(NativeTitle) && ShowsColor(NativeTitle, NativeColor); }));
    // An earlier capture with permissions of its own, which the new one keeps.
    const std::string path = CapturePath();
    ASSERT_TRUE(QFile(QString::fromStdString(path)).open(QIODevice::WriteOnly));
    // 0640 differs from the 0644 that a new file gets under the common umask 022, so it shows that
    // the mode was kept.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);

    ASSERT_TRUE(CaptureOnWorker(path));

    const QImage capture = ReadCaptureFile(path);
    const QImage grim = GrimPicture();
    ASSERT_FALSE(capture.isNull()) << "a 32-bit BMP file";
    EXPECT_EQ(capture.size(), QSize(1024, 768));
    EXPECT_TRUE(capture == grim) << "the very pixels grim reads from the compositor";
    EXPECT_EQ(capture.pixel(512, 384) & 0xFFFFFF, NativeColor)
        << "the test window fills the screen";
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST_F(WaylandDesktopTest, CaptureKeepsThePrimaryOutputOfTwo) {
    ASSERT_TRUE(SwayCommand({QStringLiteral("create_output")}));
    // Placed at x 1024, just right of the first output. A capture of both would be 1664 wide (1024
    // + 640), which the size check below tells from 1024.
    ASSERT_TRUE(SwayCommand({QStringLiteral("output"), QStringLiteral("HEADLESS-2"),
                             QStringLiteral("resolution"), QStringLiteral("640x480"),
                             QStringLiteral("position"), QStringLiteral("1024"),
                             QStringLiteral("0"), QStringLiteral("bg"), QStringLiteral("#aa2020"),
                             QStringLiteral("solid_color")}));
    ASSERT_TRUE(WaitUntil([] { return !GrimPicture(QStringLiteral("HEADLESS-2")).isNull(); }));
    TestWindow window(NativeTitle, Hex(NativeColor), QStringLiteral("wayland"));
    ASSERT_TRUE(
        WaitUntil([] { return IsShown(NativeTitle) && ShowsColor(NativeTitle, NativeColor); }));

    ASSERT_TRUE(CaptureOnWorker(CapturePath()));

    const QImage capture = ReadCaptureFile(CapturePath());
    EXPECT_EQ(capture.size(), QSize(1024, 768));
    EXPECT_TRUE(capture == GrimPicture(QStringLiteral("HEADLESS-1")));
}

TEST_F(WaylandDesktopTest, ListsNativeAndXWaylandWindowsByTitle) {
    TestWindow native(NativeTitle, Hex(NativeColor), QStringLiteral("wayland"));
    TestWindow x(XTitle, Hex(XWaylandColor), QStringLiteral("xcb"));
    ASSERT_TRUE(WaitUntil([] { return IsShown(NativeTitle) && IsShown(XTitle); }));

    // The desktop's own list may follow later than sway's tree, so this waits again.
    EXPECT_TRUE(WaitUntil(
        [&] { return HandleOf(*desktop, NativeTitle) != 0 && HandleOf(*desktop, XTitle) != 0; }));
    EXPECT_TRUE(desktop->CanActivateWindows());
    EXPECT_TRUE(SystemSession().SessionCanActivateWindows());
    // What Start shows in its window selection.
    SystemSession session;
    const WindowList windowList = CollectWindows(session);
    const auto listed = [&](const QString& title) {
        const auto& titles = windowList.titles;
        return std::find(titles.begin(), titles.end(), title.toStdString()) != titles.end();
    };
    EXPECT_TRUE(listed(NativeTitle));
    EXPECT_TRUE(listed(XTitle));
    // Another thread's desktop names the windows alike: the routine finds the chosen one.
    const std::unique_ptr<SessionDesktop> other = SystemSession().OpenSessionDesktop();
    EXPECT_EQ(HandleOf(*other, XTitle), HandleOf(*desktop, XTitle));
    const auto handles = other->TopLevelWindows();
    EXPECT_NE(std::find(handles.begin(), handles.end(), HandleOf(*desktop, NativeTitle)),
              handles.end());
}

TEST_F(WaylandDesktopTest, ActivatedWindowFillsTheCaptureAndGivesTheScreenBack) {
    TestWindow native(NativeTitle, Hex(NativeColor), QStringLiteral("wayland"));
    TestWindow x(XTitle, Hex(XWaylandColor), QStringLiteral("xcb"));
    // Both windows have to be in view at once first; otherwise a capture full of one colour would
    // not prove that activation did it.
    ASSERT_TRUE(WaitUntil([] {
        return IsShown(NativeTitle) && IsShown(XTitle) && ShowsColor(NativeTitle, NativeColor) &&
               ShowsColor(XTitle, XWaylandColor);
    }));
    WindowHandle chosen = 0;
    ASSERT_TRUE(WaitUntil([&] { return (chosen = HandleOf(*desktop, XTitle)) != 0; }));

    // The own capture's steps, on the routine's thread with the handle of the selection's.
    std::uint8_t shown = 0;
    bool captured = false;
    std::uint8_t hidden = 0;
    ASSERT_TRUE(OnWorker([&](SessionDesktop& routineDesktop) {
        // The order counts: the window covers the screen before the capture, and hiding gives the
        // screen back after it. All three results start as failures, so a worker without a desktop
        // fails the checks below.
        shown = ShowTargetWindow(routineDesktop, chosen);
        PosixFileAccess files;
        captured = CaptureScreenToFile(routineDesktop, files, CapturePath());
        hidden = HideTargetWindow(routineDesktop, chosen);
    }));
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(captured);
    EXPECT_TRUE(IsSolid(ReadCaptureFile(CapturePath()), XWaylandColor))
        << "only the chosen window shows";
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(WaitUntil([] { return ShowsColor(NativeTitle, NativeColor); }))
        << "the other window is back on the screen";

    x.Close();
    // Two waits, since sway's tree and the desktop's own list need not change at the same moment.
    ASSERT_TRUE(WaitUntil([] { return SwayWindow(XTitle).isEmpty(); }));
    EXPECT_TRUE(WaitUntil([&] { return HandleOf(*desktop, XTitle) == 0; }));
    // The handle is kept from before the window closed; 0 is the result for a window that is gone.
    EXPECT_EQ(ShowTargetWindow(*desktop, chosen), 0) << "a closed window is not found";
    EXPECT_EQ(HideTargetWindow(*desktop, chosen), 0);
}

TEST_F(WaylandDesktopTest, BeepRingsXWaylandsBellAndIsSilentWithoutIt) {
    EXPECT_TRUE(RingsXBell([this] { desktop->Beep(800, 500); }, 800, 500));

    // Without XWayland there is no bell to ring, and no error either.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    // A copy, because unsetenv may invalidate the pointer getenv gave.
    const std::string x = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    // A new desktop, opened after the variable is gone; the fixture's was opened with it.
    SystemSession().OpenSessionDesktop()->Beep(800, 500);
    // Put back for tests that follow in this process, since XWayland windows need it.
    setenv("DISPLAY", x.c_str(), 1);
}

// Run where $WAYLAND_DISPLAY names no compositor: the session is still a Wayland one, but no
// window can be listed or brought to the front.
TEST(WaylandNoCompositor, OffersNoWindowsAndNoActivation) {
    const std::unique_ptr<SessionDesktop> desktop = SystemSession().OpenSessionDesktop();
    ASSERT_NE(dynamic_cast<WaylandDesktop*>(desktop.get()), nullptr);
    EXPECT_FALSE(desktop->CanActivateWindows());
    EXPECT_FALSE(SystemSession().SessionCanActivateWindows());
    EXPECT_TRUE(desktop->TitledTopLevelWindows().empty());
    // Any handle but 0 will do, as HandleOf uses 0 for no window.
    EXPECT_EQ(ShowTargetWindow(*desktop, 1), 0);
    EXPECT_EQ(HideTargetWindow(*desktop, 1), 0);
}
