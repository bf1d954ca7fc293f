// The whole program as a user meets it: the real executable on an X display with a window
// manager and a notification area, a real FTP server on loopback, the settings file of the
// user's configuration folder. Windows are found and clicked from outside with xdotool, as
// a user's mouse would.
#include "ControlIds.h"
#include "DialogBuilder.h"
#include "DialogTemplate.h"
#include "FtpTestServer.h"
#include "ImageFixtures.h"
#include "MainDlgSettings.h"
#include "MemoryTextControl.h"
#include "ProgramProbes.h"
#include "QtRegistryKey.h"
#include "QtSecretStore.h"
#include "SettingsStore.h"
#include "XSessionProbes.h"

#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cstdint>
#include <gif_lib.h>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int Timeout = 30000;
const QString MainTitle = QStringLiteral("Vellicor for Korvane");

// A list box of the settings store with a fixed selection.
class FixedSelection : public ListSelection {
public:
    explicit FixedSelection(int index) : index(index) {}
    int GetCurSel() const override { return index; }
    void SetCurSel(int newIndex) override { index = newIndex; }

    int index;
};

struct StoredSettings {
    MainDlgSettings values;
    int imageDepth = -1;
    int animationDepth = -1;
    std::string uploadList;
};

// The settings as the program keeps them: the password in the session's secret store where
// one answers, scrambled in the file where none does.
void WriteSettings(const StoredSettings& stored) {
    QtRegistryKeyFactory registry;
    QtSecretStore secrets;
    MainDlgSettings values = stored.values;
    FixedSelection image(stored.imageDepth);
    FixedSelection animation(stored.animationDepth);
    MemoryTextControl upload(stored.uploadList);
    SettingsStore store(
        registry, values, [](const std::string& text) { qWarning("%s", text.c_str()); }, &secrets);
    store.SaveSettings({image, animation, upload});
}

StoredSettings ReadSettings() {
    QtRegistryKeyFactory registry;
    QtSecretStore secrets;
    StoredSettings stored;
    SettingsStore store(
        registry, stored.values, [](const std::string& text) { qWarning("%s", text.c_str()); },
        &secrets);
    store.LoadSettings();
    FixedSelection image(7);
    FixedSelection animation(7);
    MemoryTextControl upload;
    store.LoadListSettings({image, animation, upload});
    stored.imageDepth = image.index;
    stored.animationDepth = animation.index;
    stored.uploadList = upload.GetText();
    return stored;
}

void CompareSettings(const StoredSettings& actual, const StoredSettings& expected) {
    const MainDlgSettings& a = actual.values;
    const MainDlgSettings& e = expected.values;
    QCOMPARE(a.imageFile, e.imageFile);
    QCOMPARE(a.ftpLogin, e.ftpLogin);
    QCOMPARE(a.ftpPassword, e.ftpPassword);
    QCOMPARE(a.remoteLocation, e.remoteLocation);
    QCOMPARE(a.captureFile, e.captureFile);
    QCOMPARE(a.span, e.span);
    QCOMPARE(a.imageComment, e.imageComment);
    QCOMPARE(a.animationComment, e.animationComment);
    QCOMPARE(a.animationFile, e.animationFile);
    QCOMPARE(a.disconnectAfterTransfer, e.disconnectAfterTransfer);
    QCOMPARE(a.rate, e.rate);
    QCOMPARE(a.frameDelay, e.frameDelay);
    QCOMPARE(a.skipMinutes, e.skipMinutes);
    QCOMPARE(a.captureEnabled, e.captureEnabled);
    QCOMPARE(a.captureInterval, e.captureInterval);
    QCOMPARE(a.activateBeforeCapture, e.activateBeforeCapture);
    QCOMPARE(a.beepBeforeCapture, e.beepBeforeCapture);
    QCOMPARE(a.autoStart, e.autoStart);
    QCOMPARE(a.ftpMode, e.ftpMode);
    QCOMPARE(a.uploadViaTempFile, e.uploadViaTempFile);
    QCOMPARE(actual.imageDepth, expected.imageDepth);
    QCOMPARE(actual.animationDepth, expected.animationDepth);
    QCOMPARE(QString::fromStdString(actual.uploadList),
             QString::fromStdString(expected.uploadList));
}

// A 24-bit bitmap, bottom-up, whose stripes move with `frame`.
QByteArray CaptureBitmap(int frame) {
    constexpr int height = 60;
    const Bytes file = MakeBitmap({80, height, 24, [frame](int x, int y) {
                                       const std::uint32_t stripe = ((x + frame * 7) / 10) % 6;
                                       const std::uint32_t green = 255 - (height - 1 - y) * 4;
                                       const std::uint32_t red = frame * 50 % 256;
                                       return red << 16 | green << 8 | stripe * 40;
                                   }});
    return QByteArray(reinterpret_cast<const char*>(file.data()),
                      static_cast<qsizetype>(file.size()));
}

// Writes the capture as a host program does, in a second later than the file's last one.
void WriteCapture(const QString& path, int frame) {
    const qint64 previous = QFileInfo(path).lastModified().toSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() <= previous) {
        QThread::msleep(50);
    }
    QFile file(path + ".part");
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(CaptureBitmap(frame)), qint64(CaptureBitmap(frame).size()));
    file.close();
    QVERIFY(std::rename((path + ".part").toLocal8Bit().constData(),
                        path.toLocal8Bit().constData()) == 0);
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The single image of a GIF file as giflib decodes it: its size and every pixel's colour as
// 0x00RRGGBB, row by row.
struct DecodedImage {
    QSize size;
    std::vector<std::uint32_t> pixels;
};

std::optional<DecodedImage> DecodeSingleImage(const QString& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.toLocal8Bit().constData(), &error);
    if (gif == nullptr) {
        return std::nullopt;
    }
    std::optional<DecodedImage> result;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1 && gif->SColorMap != nullptr) {
        const SavedImage& image = gif->SavedImages[0];
        result.emplace();
        result->size = QSize(image.ImageDesc.Width, image.ImageDesc.Height);
        const std::size_t count = static_cast<std::size_t>(image.ImageDesc.Width) *
                                  static_cast<std::size_t>(image.ImageDesc.Height);
        result->pixels.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const GifColorType& c = gif->SColorMap->Colors[image.RasterBits[i]];
            result->pixels.push_back(std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 |
                                     c.Blue);
        }
    }
    DGifCloseFile(gif, &error);
    return result;
}

// The pixels of a 32-bit bottom-up capture bitmap at 5 bits per channel, as the GIF writers
// give them back, row by row from the top; and the number of distinct colours among them.
struct CapturePixels {
    QSize size;
    std::vector<std::uint32_t> pixels;
    std::size_t colours = 0;
};

CapturePixels ReadCapturePixels(const QString& path) {
    const QByteArray file = FileBytes(path);
    CapturePixels capture;
    if (file.size() < 54 || file[28] != 32) {
        return capture;
    }
    const auto field = [&file](int offset) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value |= std::uint32_t{static_cast<std::uint8_t>(file[offset + i])} << (8 * i);
        }
        return static_cast<std::int32_t>(value);
    };
    const int width = field(18);
    const int height = field(22);
    if (width <= 0 || height <= 0 || file.size() < 54 + qint64{width} * height * 4) {
        return capture;
    }
    const auto fiveBits = [](int c) { return (c * 31 / 255) * 255 / 31; };
    std::vector<bool> seen(1 << 24);
    capture.size = QSize(width, height);
    for (int y = 0; y < height; ++y) {
        const char* row = file.constData() + 54 + qint64{height - 1 - y} * width * 4;
        for (int x = 0; x < width; ++x) {
            const auto* pixel = reinterpret_cast<const std::uint8_t*>(row + x * 4);
            const std::uint32_t colour = std::uint32_t(fiveBits(pixel[2])) << 16 |
                                         std::uint32_t(fiveBits(pixel[1])) << 8 |
                                         std::uint32_t(fiveBits(pixel[0]));
            capture.colours += seen[colour] ? 0 : 1;
            seen[colour] = true;
            capture.pixels.push_back(colour);
        }
    }
    return capture;
}

QString VisibleWindowNamed(const QString& title) {
    return VisibleWindows({"--name", "^" + QRegularExpression::escape(title) + "$"}).value(0);
}

// A window of that title, also a minimised one.
QString WindowNamed(const QString& title) {
    return Xdotool({"search", "--name", "^" + QRegularExpression::escape(title) + "$"})
        .section('\n', 0, 0);
}

// Managed by the window manager, so that its taskbar lists it (_NET_CLIENT_LIST).
bool OnTaskbar(const QString& window) {
    QProcess xprop;
    xprop.start(QStringLiteral("/usr/bin/xprop"), {"-root", "_NET_CLIENT_LIST"});
    xprop.waitForFinished(30000);
    const QString clients = QString::fromLocal8Bit(xprop.readAllStandardOutput()).section('#', 1);
    for (const QString& client : clients.split(',')) {
        if (client.trimmed().toULongLong(nullptr, 16) == window.toULongLong()) {
            return true;
        }
    }
    return false;
}

// Minimised (iconic), as opposed to shown or hidden (withdrawn).
bool WindowIsMinimised(const QString& window) {
    QProcess xprop;
    xprop.start(QStringLiteral("/usr/bin/xprop"), {"-id", window, "WM_STATE"});
    xprop.waitForFinished(30000);
    return xprop.readAllStandardOutput().contains("window state: Iconic");
}

// The program's icon in the notification area: its one visible window of icon size. The
// program's windows carry its executable's file name as their class.
QRect TrayIconRect(const QString& programName) {
    for (const QString& window : VisibleWindows({"--class", programName})) {
        const QRect rect = XWindowRect(window);
        if (rect.width() > 8 && rect.width() <= 32 && rect.height() <= 32) {
            return rect;
        }
    }
    return {};
}

// The pop-up menu of the icon: a visible window of the program that is neither the dialog nor
// the icon.
QRect PopupMenuRect(const QString& programName) {
    for (const QString& window : VisibleWindows({"--class", programName})) {
        const QRect rect = XWindowRect(window);
        if (rect.width() > 32 && rect.height() > 20 && rect.height() < 200) {
            return rect;
        }
    }
    return {};
}

bool RedOnScreen(const QRect& rect) {
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
                            .toImage();
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 170 && c.green() < 90 && c.blue() < 90) {
                return true;
            }
        }
    }
    return false;
}

bool CyanOnScreen(const QRect& rect) {
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
                            .toImage();
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() < 90 && c.green() > 170 && c.blue() > 170) {
                return true;
            }
        }
    }
    return false;
}

void Click(QPoint point, int button = 1, int repeat = 1) {
    Xdotool({"mousemove", QString::number(point.x()), QString::number(point.y()), "click",
             "--repeat", QString::number(repeat), "--delay", "80", QString::number(button)});
}

// Where the Exit button sits in the main dialog, from the same template and fonts the
// program uses.
QPoint ExitButtonOffset() {
    QDialog probe;
    BuildDialog(probe, *FindDialogTemplate(DialogMain));
    return FindControl<QPushButton>(probe, IdExit)->geometry().center();
}

// Answers the program's Yes/No question over `dialog` with its default button, Yes. Its
// caption is the main window's title, whatever the executable is called.
void AnswerYes(const QString& dialog) {
    QString box;
    const auto question = [&dialog] {
        const QStringList windows =
            VisibleWindows({"--name", "^" + QRegularExpression::escape(MainTitle) + "$"});
        for (const QString& window : windows) {
            if (window != dialog) {
                return window;
            }
        }
        return QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!(box = question()).isEmpty(), Timeout);
    Xdotool({"windowactivate", "--sync", box});
    Xdotool({"key", "--clearmodifiers", "Return"});
}

} // namespace

class ProgramRunTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(folder.isValid());
        qputenv("XDG_CONFIG_HOME", folder.filePath("config").toLocal8Bit());
        QVERIFY(QDir().mkpath(folder.filePath("out")));
    }

    void cleanup() {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    void autoStartedRunPublishesEveryCaptureAndExitKeepsTheSettings() {
        FtpTestServer server;
        QVERIFY(server.Started());
        const QString remote = QString::fromStdString(server.Root().string()) + "/pub";
        QVERIFY(QDir().mkpath(remote));
        const QString notes = folder.filePath("notes.txt");
        QFile notesFile(notes);
        QVERIFY(notesFile.open(QIODevice::WriteOnly));
        notesFile.write("published with every update\n");
        notesFile.close();

        StoredSettings settings = Settings(server.Address() + "/pub");
        settings.values.autoStart = 1;
        settings.uploadList = notes.toStdString();
        WriteSettings(settings);
        settings = ReadSettings();
        const QString programName = QStringLiteral("vellicor");
        StartProgram(QStringLiteral(VELLICOR_EXECUTABLE));

        // The automatic start minimises the dialog onto the taskbar, not into the tray.
        QString dialog;
        QTRY_VERIFY_WITH_TIMEOUT(!(dialog = WindowNamed(MainTitle)).isEmpty(), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(WindowIsMinimised(dialog), Timeout);
        QVERIFY(OnTaskbar(dialog));
        QVERIFY(TrayIconRect(programName).isNull());

        const QString capture = folder.filePath("capture.bmp");
        const QString image = folder.filePath("out/screen.gif");
        const QString animation = folder.filePath("out/timelapse.gif");
        for (int frame = 1; frame <= 3; ++frame) {
            WriteCapture(capture, frame);
            QTRY_COMPARE_WITH_TIMEOUT(GifImageCount(remote + "/timelapse.gif"),
                                      std::optional<int>(frame), Timeout);
        }
        QTRY_COMPARE_WITH_TIMEOUT(FileBytes(remote + "/notes.txt"), FileBytes(notes), Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(FileBytes(remote + "/screen.gif"), FileBytes(image), Timeout);
        QCOMPARE(GifImageCount(image), std::optional<int>(1));
        QCOMPARE(GifImageCount(animation), std::optional<int>(3));
        QCOMPARE(FileBytes(remote + "/timelapse.gif"), FileBytes(animation));
        // The last file of the update, the user's, passes through the temporary name too.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(remote + "/vltemp.tmp"), Timeout);

        // Back from the taskbar; minimised again it goes into the tray with the running
        // picture, and a double-click brings it back.
        Xdotool({"windowactivate", "--sync", dialog});
        QTRY_VERIFY_WITH_TIMEOUT(!WindowIsMinimised(dialog), Timeout);
        Xdotool({"windowminimize", "--sync", dialog});
        QRect icon;
        QTRY_VERIFY_WITH_TIMEOUT(!(icon = TrayIconRect(programName)).isNull(), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(CyanOnScreen(icon), Timeout);
        QVERIFY(!RedOnScreen(icon));
        QTRY_VERIFY_WITH_TIMEOUT(VisibleWindowNamed(MainTitle).isEmpty(), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!OnTaskbar(dialog), Timeout);
        Click(icon.center(), 1, 2);
        QTRY_VERIFY_WITH_TIMEOUT(!VisibleWindowNamed(MainTitle).isEmpty(), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(TrayIconRect(programName).isNull(), Timeout);

        // Exit with the routine running: the busy question, Yes, and the program ends.
        dialog = VisibleWindowNamed(MainTitle);
        Xdotool({"windowactivate", "--sync", dialog});
        QTRY_VERIFY_WITH_TIMEOUT(!WindowIsMinimised(dialog), Timeout);
        Click(XWindowRect(dialog).topLeft() + ExitButtonOffset());
        AnswerYes(dialog);
        QVERIFY(program.waitForFinished(Timeout));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        CompareSettings(ReadSettings(), settings);
        QCOMPARE(GifImageCount(animation), std::optional<int>(3));
    }

    // Run on its own on screens of today's sizes (see CMakeLists.txt): the program's own
    // capture of the whole screen, published by the update that follows it.
    void ownCaptureOfTheWholeScreenIsPublished() {
        if (qEnvironmentVariableIsEmpty("VELLICOR_E2E_SCREEN")) {
            QSKIP("run on a screen of its own size");
        }
        FtpTestServer server;
        QVERIFY(server.Started());
        const QString remote = QString::fromStdString(server.Root().string()) + "/pub";
        QVERIFY(QDir().mkpath(remote));
        StoredSettings settings = Settings(server.Address() + "/pub");
        settings.values.autoStart = 1;
        settings.values.captureEnabled = 1;
        settings.values.captureInterval = 1;
        settings.values.activateBeforeCapture = 0;
        settings.values.beepBeforeCapture = 0;
        settings.imageDepth = 7;
        WriteSettings(settings);
        StartProgram(QStringLiteral(VELLICOR_EXECUTABLE));

        // The first capture comes in the first minute after the start.
        const QSize screen = QGuiApplication::primaryScreen()->size();
        QCOMPARE(QString::number(screen.width()) + "x" + QString::number(screen.height()),
                 qEnvironmentVariable("VELLICOR_E2E_SCREEN"));
        const QString image = folder.filePath("out/screen.gif");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(remote + "/screen.gif"), 150000);
        QTRY_COMPARE_WITH_TIMEOUT(FileBytes(remote + "/screen.gif"), FileBytes(image), Timeout);
        const std::optional<DecodedImage> published = DecodeSingleImage(remote + "/screen.gif");
        QVERIFY(published.has_value());
        QCOMPARE(published->size, screen);
        const CapturePixels capture = ReadCapturePixels(folder.filePath("capture.bmp"));
        QCOMPARE(capture.size, screen);
        // A screen of no more colours than the table holds is published exactly.
        if (capture.colours <= 256) {
            QVERIFY(published->pixels == capture.pixels);
        }
        QTRY_COMPARE_WITH_TIMEOUT(GifImageCount(remote + "/timelapse.gif"), std::optional<int>(1),
                                  Timeout);
    }

    void idleProgramLivesInTheTrayUntilItsMenuSaysExit() {
        WriteSettings(Settings("127.0.0.1:9/none"));
        const StoredSettings settings = ReadSettings();
        // Under another file name the program's icon is found by that name.
        const QString programName = QStringLiteral("screen-publisher");
        const QString copy = folder.filePath(programName);
        QVERIFY(QFile::copy(QStringLiteral(VELLICOR_EXECUTABLE), copy));
        StartProgram(copy);
        QString dialog;
        QTRY_VERIFY_WITH_TIMEOUT(!(dialog = VisibleWindowNamed(MainTitle)).isEmpty(), Timeout);

        for (const bool exit : {false, true}) {
            Xdotool({"windowminimize", "--sync", dialog});
            QRect icon;
            QTRY_VERIFY_WITH_TIMEOUT(!(icon = TrayIconRect(programName)).isNull(), Timeout);
            QTRY_VERIFY_WITH_TIMEOUT(RedOnScreen(icon), Timeout); // no routine runs
            QTRY_VERIFY_WITH_TIMEOUT(VisibleWindowNamed(MainTitle).isEmpty(), Timeout);
            QTRY_VERIFY_WITH_TIMEOUT(!OnTaskbar(dialog), Timeout);

            Click(icon.center(), 3);
            QRect menu;
            QTRY_VERIFY_WITH_TIMEOUT(!(menu = PopupMenuRect(programName)).isNull(), Timeout);
            // Five items while idle, "Open" first and "Exit" last.
            Click(QPoint(menu.center().x(), menu.top() + menu.height() * (exit ? 9 : 1) / 10));
            if (exit) {
                AnswerYes(dialog);
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(!(dialog = VisibleWindowNamed(MainTitle)).isEmpty(),
                                         Timeout);
                QTRY_VERIFY_WITH_TIMEOUT(TrayIconRect(programName).isNull(), Timeout);
            }
        }
        QVERIFY(program.waitForFinished(Timeout));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        CompareSettings(ReadSettings(), settings);
    }

private:
    StoredSettings Settings(const std::string& remoteLocation) const {
        StoredSettings settings;
        MainDlgSettings& v = settings.values;
        v.imageFile = folder.filePath("out/screen.gif").toStdString();
        v.ftpLogin = "writer";
        v.ftpPassword = "secret";
        v.remoteLocation = remoteLocation;
        v.captureFile = folder.filePath("capture.bmp").toStdString();
        v.span = 60;
        v.imageComment = "the screen";
        v.animationComment = "the last hour";
        v.animationFile = folder.filePath("out/timelapse.gif").toStdString();
        v.disconnectAfterTransfer = 0;
        v.rate = 1;
        v.frameDelay = 150;
        v.skipMinutes = 0;
        v.captureEnabled = 0;
        v.captureInterval = 5;
        v.activateBeforeCapture = 1;
        v.beepBeforeCapture = 1;
        v.autoStart = 0;
        v.ftpMode = 1;
        v.uploadViaTempFile = 1;
        settings.imageDepth = 3;
        settings.animationDepth = 7;
        return settings;
    }

    void StartProgram(const QString& executable) {
        program.setProgram(executable);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start();
        QVERIFY(program.waitForStarted());
    }

    QTemporaryDir folder;
    QProcess program;
};

QTEST_MAIN(ProgramRunTest)
#include "ProgramRunTest.moc"
