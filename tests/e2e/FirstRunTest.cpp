// A new user's first minutes with the real program on an X display with a window manager and
// a notification area: an empty home, nothing typed but the FTP server, login and password, a
// real FTP server on loopback; and an own capture that cannot be written, as the user sees it.
//
// The capture interval stays the first run's 5 minutes: instead of shortening it, the
// program's clock (and only its clock; file times, the server and the test keep the real one)
// is set by libfaketime to shortly before a due minute, so that the first capture comes within
// a minute of the start.
#include "ControlIds.h"
#include "DialogBuilder.h"
#include "DialogTemplate.h"
#include "ExportJob.h"
#include "FtpTestServer.h"
#include "IconColours.h"
#include "MainDlgSettings.h"
#include "MemoryTextControl.h"
#include "ProgramProbes.h"
#include "QtRegistryKey.h"
#include "SettingsStore.h"
#include "XSessionProbes.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <sys/mount.h>

namespace {

constexpr int Timeout = 30000;
// From the start to the first capture's upload: the clock starts a minute before the capture.
constexpr int FirstPublishTimeout = 150000;
const QString MainTitle = QStringLiteral("Vellicor for Korvane");
const QString ProgramName = QStringLiteral("vellicor");
const QString FakeTime = QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1");

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString VisibleWindowNamed(const QString& title) {
    return VisibleWindows({"--name", "^" + QRegularExpression::escape(title) + "$"}).value(0);
}

// The program's icon in the notification area: its one visible window of icon size.
QRect TrayIconRect() {
    for (const QString& window : VisibleWindows({"--class", ProgramName})) {
        const QRect rect = XWindowRect(window);
        if (rect.width() > 8 && rect.width() <= 32 && rect.height() <= 32) {
            return rect;
        }
    }
    return {};
}

IconColours ColoursAt(const QRect& rect) {
    return CountIconColours(QGuiApplication::primaryScreen()
                                ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
                                .toImage());
}

// Where a control's centre sits in the main dialog, from the template and fonts the program
// uses.
QPoint ControlOffset(int id) {
    QDialog probe;
    BuildDialog(probe, *FindDialogTemplate(DialogMain));
    return FindControl<QWidget>(probe, id)->geometry().center();
}

// A triple click selects a field's whole text.
void Click(QPoint point, int repeat = 1) {
    Xdotool({"mousemove", QString::number(point.x()), QString::number(point.y()), "click",
             "--repeat", QString::number(repeat), "--delay", "80", "1"});
}

// Clicks into a field of the dialog and types `text` there with real key presses.
void TypeInto(const QString& dialog, int id, const QString& text) {
    Click(XWindowRect(dialog).topLeft() + ControlOffset(id));
    Xdotool({"type", "--delay", "20", text});
}

void ClickButton(const QString& dialog, int id) {
    Xdotool({"windowactivate", "--sync", dialog});
    Click(XWindowRect(dialog).topLeft() + ControlOffset(id));
}

// A file system of the test's, read-only; none where this process may not mount one.
class ReadOnlyFolder {
public:
    ReadOnlyFolder()
        : mounted(mount("tmpfs", folder.path().toLocal8Bit().constData(), "tmpfs",
                        MS_RDONLY | MS_NOSUID | MS_NODEV, "size=64k") == 0) {}
    ~ReadOnlyFolder() {
        if (mounted) {
            umount2(folder.path().toLocal8Bit().constData(), MNT_DETACH);
        }
    }
    QTemporaryDir folder;
    const bool mounted;
};

} // namespace

class FirstRunTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(folder.isValid());
        QVERIFY(QFile::exists(FakeTime));
        QVERIFY(QDir().mkpath(Home()));
        // The test reads the program's settings where an empty home keeps them.
        qputenv("XDG_CONFIG_HOME", (Home() + "/.config").toLocal8Bit());
    }

    void cleanup() {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
        if (QTest::currentTestFailed()) {
            qInfo("status log file:\n%s", FileBytes(StatusLogFile()).constData());
        }
    }

    void firstRunOnAnEmptyHomePublishesWithinOneCaptureInterval() {
        FtpTestServer server;
        QVERIFY(server.Started());
        const QString remote = QString::fromStdString(server.Root().string()) + "/pub";
        QVERIFY(QDir().mkpath(remote));
        StartProgram(QStringLiteral("12:04:00"));

        QString dialog;
        QTRY_VERIFY_WITH_TIMEOUT(!(dialog = VisibleWindowNamed(MainTitle)).isEmpty(), Timeout);
        Xdotool({"windowactivate", "--sync", dialog});
        TypeInto(dialog, IdRemoteLocation, QString::fromStdString(server.Address()) + "/pub");
        TypeInto(dialog, IdFtpLogin, QStringLiteral("writer"));
        TypeInto(dialog, IdFtpPassword, QStringLiteral("secret"));
        ClickButton(dialog, IdStart);

        // Start hides the dialog in the notification area.
        QTRY_VERIFY_WITH_TIMEOUT(!TrayIconRect().isNull(), Timeout);
        const QString pictures = Home() + "/Pictures/Vellicor";
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(remote + "/animation.gif"), FirstPublishTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(FileBytes(remote + "/screen.gif"),
                                  FileBytes(pictures + "/screen.gif"), Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(GifImageCount(remote + "/animation.gif"), std::optional<int>(1),
                                  Timeout);
        QCOMPARE(GifImageCount(remote + "/screen.gif"), std::optional<int>(1));
        QVERIFY(QFile::exists(pictures + "/screen.bmp"));

        const QString log = QString::fromUtf8(FileBytes(StatusLogFile()));
        QCOMPARE(log.count(" Created folder " + pictures + ".\n"), 1);
        QVERIFY2(!log.contains("failed"), qPrintable(log));
        QVERIFY(!log.contains("secret"));
        // Start kept what was typed, and the first run's own capture.
        QtRegistryKeyFactory registry;
        MainDlgSettings saved;
        SettingsStore(registry, saved, [](const std::string&) {}).LoadSettings();
        QCOMPARE(saved.captureEnabled, 1);
        QCOMPARE(saved.captureInterval, 5);
        QCOMPARE(saved.ftpLogin, std::string("writer"));
        QCOMPARE(saved.remoteLocation, server.Address() + "/pub");

        ExitFromTheTray();
        const QStringList lines =
            QString::fromUtf8(FileBytes(StatusLogFile())).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.front().endsWith(" Vellicor for Korvane 1.6.1 started."),
                 qPrintable(lines.front()));
        QVERIFY2(lines.back().endsWith(" Vellicor for Korvane 1.6.1 ended."),
                 qPrintable(lines.back()));
    }

    void ownCaptureIntoAnUnwritableFolderSaysWhyAndShowsTheWarning() {
        ReadOnlyFolder readOnly;
        if (!readOnly.mounted) {
            QSKIP("this process may not mount a read-only file system");
        }
        MainDlgSettings settings = SettingsStore::FirstRunSettings();
        settings.captureFile = (readOnly.folder.path() + "/screen.bmp").toStdString();
        settings.imageFile = (Home() + "/out/screen.gif").toStdString();
        settings.animationFile.clear();
        settings.captureInterval = 1;
        SaveSettings(settings);
        StartProgram(QStringLiteral("12:04:20"));

        QString dialog;
        QTRY_VERIFY_WITH_TIMEOUT(!(dialog = VisibleWindowNamed(MainTitle)).isEmpty(), Timeout);
        ClickButton(dialog, IdStart);
        QRect icon;
        QTRY_VERIFY_WITH_TIMEOUT(!(icon = TrayIconRect()).isNull(), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(ColoursAt(icon).yellow > 0, Timeout);
        const int plainYellow = ColoursAt(icon).yellow;
        QVERIFY2(!FileBytes(StatusLogFile()).contains("Screen capture failed"),
                 "the icon was seen before the capture was due");

        const QString line =
            "Screen capture failed: the folder " + readOnly.folder.path() + " is not writable.\n";
        QTRY_VERIFY_WITH_TIMEOUT(QString::fromUtf8(FileBytes(StatusLogFile())).contains(line),
                                 FirstPublishTimeout);
        // The warning mark, a yellow triangle, stands in for the plain picture.
        QTRY_VERIFY_WITH_TIMEOUT(ColoursAt(icon).yellow > 2 * plainYellow, Timeout);
        QCOMPARE(QString::fromUtf8(FileBytes(StatusLogFile())).count("Screen capture failed"), 1);
        ExitFromTheTray();
    }

    void missingFolderOutsideTheHomeStopsStartAndOneInsideItIsMade() {
        MainDlgSettings settings = SettingsStore::FirstRunSettings();
        settings.captureFile = (Home() + "/new/screen.bmp").toStdString();
        settings.imageFile = folder.filePath("outside/screen.gif").toStdString();
        settings.animationFile.clear();
        SaveSettings(settings);
        StartProgram(QStringLiteral("12:04:00"));

        QString dialog;
        QTRY_VERIFY_WITH_TIMEOUT(!(dialog = VisibleWindowNamed(MainTitle)).isEmpty(), Timeout);
        ClickButton(dialog, IdStart);
        // Start's message box; OK returns to the dialog, and no run began.
        QString box;
        QTRY_VERIFY_WITH_TIMEOUT(!(box = OtherWindow(dialog)).isEmpty(), Timeout);
        Xdotool({"windowactivate", "--sync", box});
        Xdotool({"key", "--clearmodifiers", "Return"});
        QTRY_VERIFY_WITH_TIMEOUT(OtherWindow(dialog).isEmpty(), Timeout);
        QVERIFY(!VisibleWindowNamed(MainTitle).isEmpty());
        QVERIFY(TrayIconRect().isNull());
        QVERIFY(!QFile::exists(Home() + "/new"));
        QVERIFY(!QFile::exists(folder.filePath("outside")));

        // With the image in the home, Start makes both folders.
        Click(XWindowRect(dialog).topLeft() + ControlOffset(IdImageFile), 3);
        Xdotool({"type", "--delay", "20", Home() + "/web/screen.gif"});
        ClickButton(dialog, IdStart);
        QTRY_VERIFY_WITH_TIMEOUT(!TrayIconRect().isNull(), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Home() + "/web"), Timeout);
        QVERIFY(QFile::exists(Home() + "/new"));
        QVERIFY(!QFile::exists(folder.filePath("outside")));
        const QString log = QString::fromUtf8(FileBytes(StatusLogFile()));
        QCOMPARE(log.count("Created folder " + Home() + "/new.\n"), 1);
        QCOMPARE(log.count("Created folder " + Home() + "/web.\n"), 1);
        ExitFromTheTray();
    }

private:
    // A visible window of the program's with a title of its own that is not `dialog`: a
    // message box.
    static QString OtherWindow(const QString& dialog) {
        for (const QString& title : {ProgramName, MainTitle}) {
            for (const QString& window :
                 VisibleWindows({"--name", "^" + QRegularExpression::escape(title) + "$"})) {
                if (window != dialog) {
                    return window;
                }
            }
        }
        return {};
    }

    QString Home() const { return folder.filePath("home"); }
    QString StatusLogFile() const { return Home() + "/.local/state/Vellicor/status.log"; }

    void SaveSettings(MainDlgSettings settings) {
        class AutoDetect : public ListSelection {
        public:
            int GetCurSel() const override { return AutoDetectDepthIndex; }
            void SetCurSel(int) override {}
        } image, animation;
        QtRegistryKeyFactory registry;
        MemoryTextControl upload;
        SettingsStore(registry, settings, [](const std::string&) {
        }).SaveSettings({image, animation, upload});
    }

    // The program in the empty home, whose clock begins at `clock` today; the test's XDG
    // folders are not handed on.
    void StartProgram(const QString& clock) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_PICTURES_DIR", "XDG_STATE_HOME"}) {
            environment.remove(QString::fromLatin1(name));
        }
        environment.insert("HOME", Home());
        environment.insert("LD_PRELOAD", FakeTime);
        // A program built with AddressSanitizer takes the preloaded clock after its runtime.
        environment.insert("ASAN_OPTIONS",
                           environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        environment.insert("FAKETIME",
                           "@" + QDate::currentDate().toString(Qt::ISODate) + " " + clock);
        // Timers and file times stay real.
        environment.insert("FAKETIME_DONT_FAKE_MONOTONIC", "1");
        environment.insert("NO_FAKE_STAT", "1");
        program.setProcessEnvironment(environment);
        program.setProgram(QStringLiteral(VELLICOR_EXECUTABLE));
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start();
        QVERIFY(program.waitForStarted());
    }

    // The icon's double-click brings the dialog back; Exit, asked about the running routine,
    // ends the program.
    void ExitFromTheTray() {
        Click(TrayIconRect().center(), 2);
        QString dialog;
        QTRY_VERIFY_WITH_TIMEOUT(!(dialog = VisibleWindowNamed(MainTitle)).isEmpty(), Timeout);
        // A click that a busy window manager lets pass before the dialog is in place is
        // repeated; the question's box, once open, takes every further click.
        QString box;
        for (int attempt = 0; attempt < 3 && box.isEmpty(); ++attempt) {
            ClickButton(dialog, IdExit);
            (void)QTest::qWaitFor([&] { return !(box = OtherWindow(dialog)).isEmpty(); },
                                  Timeout / 3);
        }
        QVERIFY(!box.isEmpty());
        Xdotool({"windowactivate", "--sync", box});
        Xdotool({"key", "--clearmodifiers", "Return"});
        QVERIFY(program.waitForFinished(Timeout));
        QCOMPARE(program.exitCode(), 0);
    }

    QTemporaryDir folder;
    QProcess program;
};

QTEST_MAIN(FirstRunTest)
#include "FirstRunTest.moc"
