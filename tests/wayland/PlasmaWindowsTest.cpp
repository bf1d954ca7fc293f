// Windows listed and brought up through Plasma's window management on a real KWin
// (tests/support/wayland-session.sh --desktop kde: KWin, XWayland, the KDE portal). KWin
// offers the interface only to a program whose desktop entry names its executable: the test
// installs one for itself, as the package does for the program.
#include "PosixFileAccess.h"
#include "ScreenCapture.h"
#include "SessionDesktop.h"
#include "SystemSession.h"
#include "WaylandDesktop.h"
#include "WaylandTestSupport.h"
#include "WindowList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <wayland-client.h>

namespace {

constexpr char WindowManagement[] = "org_kde_plasma_window_management";
const QString ChosenTitle = QStringLiteral("Vellicor chosen test window");
const QString OtherTitle = QStringLiteral("Vellicor other test window");
constexpr QRgb ChosenColor = 0x33AA55;
constexpr QRgb OtherColor = 0xAA3355;

QString Hex(QRgb rgb) {
    return QStringLiteral("%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// Whether the compositor lists `interface` to a new connection of this process: KWin decides
// for each client when it connects.
bool Offers(const char* interface) {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return false;
    }
    struct Search {
        const char* interface;
        bool found = false;
    } search{interface};
    static const wl_registry_listener listener = {
        [](void* data, wl_registry*, std::uint32_t, const char* name, std::uint32_t) {
            auto* search = static_cast<Search*>(data);
            search->found = search->found || std::strcmp(name, search->interface) == 0;
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &search);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return search.found;
}

double ShareOf(const QImage& picture, QRgb rgb) {
    qsizetype matching = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        matching += std::count_if(row, row + picture.width(), [rgb](QRgb pixel) {
            return (pixel & 0xFFFFFF) == (rgb & 0xFFFFFF);
        });
    }
    return picture.isNull() ? 0.0
                            : static_cast<double>(matching) / (picture.width() * picture.height());
}

WindowHandle HandleOf(SessionDesktop& desktop, const QString& title) {
    for (const TitledWindow& window : desktop.TitledTopLevelWindows()) {
        if (window.title == title.toStdString()) {
            return window.handle;
        }
    }
    return 0;
}

class PlasmaWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The KDE portal saves its picture there before it hands it over.
        ASSERT_TRUE(
            QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)));
        ASSERT_FALSE(Offers(WindowManagement)) << "KWin keeps the interface from other programs";
        // The entry KWin looks for under the executable of the client.
        const QString applications =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            QStringLiteral("/applications");
        ASSERT_TRUE(QDir().mkpath(applications));
        entry.setFileName(applications + QStringLiteral("/vellicor-plasma-windows-test.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Vellicor window test\nExec=" +
                    QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().toUtf8() +
                    "\nX-KDE-Wayland-Interfaces=" + WindowManagement + "\n");
        entry.close();
        ASSERT_TRUE(WaitUntil([] { return Offers(WindowManagement); }, std::chrono::seconds(30)))
            << "KWin grants the interface to the program its entry names";
    }
    void TearDown() override { entry.remove(); }

    std::string CapturePath(const char* name) const {
        return folder.filePath(QString::fromLatin1(name)).toStdString();
    }

    QTemporaryDir folder;
    QFile entry;
};

} // namespace

TEST_F(PlasmaWindowsTest, ChosenWindowIsCapturedInFrontAndPutAwayAfter) {
    TestWindow chosen(ChosenTitle, Hex(ChosenColor), QStringLiteral("wayland"));
    const std::unique_ptr<SessionDesktop> desktop = SystemSession().OpenSessionDesktop();
    ASSERT_NE(dynamic_cast<WaylandDesktop*>(desktop.get()), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return HandleOf(*desktop, ChosenTitle) != 0; }));
    // Opened later, the other window is the active one, in front; an XWayland one, which
    // Plasma lists beside the native ones.
    TestWindow other(OtherTitle, Hex(OtherColor), QStringLiteral("xcb"));
    ASSERT_TRUE(WaitUntil([&] { return HandleOf(*desktop, OtherTitle) != 0; }));
    EXPECT_TRUE(desktop->CanActivateWindows());
    SystemSession session;
    const std::vector<std::string> titles = CollectWindows(session).titles;
    for (const QString& title : {ChosenTitle, OtherTitle}) {
        EXPECT_NE(std::find(titles.begin(), titles.end(), title.toStdString()), titles.end())
            << "the window selection lists " << title.toStdString();
    }
    const WindowHandle handle = HandleOf(*desktop, ChosenTitle);

    // The own capture's steps, on the routine's thread with the selection's handle, then a
    // capture of what they leave on the screen.
    std::uint8_t shown = 0;
    std::uint8_t hidden = 0;
    bool captured = false;
    bool capturedAfter = false;
    auto steps = std::async(std::launch::async, [&] {
        const std::unique_ptr<SessionDesktop> routineDesktop = SystemSession().OpenSessionDesktop();
        PosixFileAccess files;
        shown = ShowTargetWindow(*routineDesktop, handle);
        captured = CaptureScreenToFile(*routineDesktop, files, CapturePath("front.bmp"));
        hidden = HideTargetWindow(*routineDesktop, handle);
        capturedAfter = CaptureScreenToFile(*routineDesktop, files, CapturePath("after.bmp"));
    });
    ASSERT_TRUE(WaitUntil(
        [&] { return steps.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(120)));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 1);
    ASSERT_TRUE(captured);
    const QImage front = ReadCaptureFile(CapturePath("front.bmp"));
    // All but the title bar KWin draws on the maximised window (and the pointer).
    EXPECT_GT(ShareOf(front, ChosenColor), 0.85);
    EXPECT_EQ(ShareOf(front, OtherColor), 0.0);
    ASSERT_TRUE(capturedAfter);
    const QImage after = ReadCaptureFile(CapturePath("after.bmp"));
    EXPECT_EQ(ShareOf(after, ChosenColor), 0.0) << "the chosen window is minimised again";
    EXPECT_GT(ShareOf(after, OtherColor), 0.1) << "the other window is on the screen again";

    chosen.Close();
    EXPECT_TRUE(WaitUntil([&] { return HandleOf(*desktop, ChosenTitle) == 0; }));
    EXPECT_EQ(ShowTargetWindow(*desktop, handle), 0) << "a closed window is not found";
    EXPECT_EQ(HideTargetWindow(*desktop, handle), 0);
}
