// The program's start as a user or a service meets it: the real executable with its command
// line, one copy per display on an X display with a window manager and a notification area,
// and the headless run without any display, publishing to a real FTP server on loopback.
#include "FtpTestServer.h"
#include "ProgramProbes.h"
#include "SettingsFileFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gif_lib.h>
#include <optional>

namespace {

// In milliseconds. The waits poll and go on as soon as their condition holds, so the length costs
// time only when something fails.
constexpr int Timeout = 30000;
const QString MainTitle = QStringLiteral("Vellicor for Korvane");
const QString Executable = QStringLiteral(VELLICOR_EXECUTABLE);

// A 24-bit capture of one colour, `frame` seconds later than the one before, as a host
// program rewrites it.
void WriteCapture(const QString& path, int frame) {
    // The capture is made under a second name and then renamed, so the running export does not
    // meet a half-written bitmap under the name it watches.
    const QString part = path + ".part";
    // The red part tells the frames apart: frames 1, 2 and 3 give 60, 120 and 180. It must stay
    // within 255, which frame 5 (300) would pass. The BMP3: prefix sets the format, since the
    // .part ending says nothing of it.
    QCOMPARE(
        QProcess::execute("/usr/bin/convert",
                          {"-size", "80x60", QStringLiteral("xc:rgb(%1,90,200)").arg(frame * 60),
                           "-type", "truecolor", "BMP3:" + part}),
        0);
    // QFile::rename does not replace an existing file. The first capture is renamed at once; for
    // later ones that attempt fails, and the old file is removed before the second attempt.
    QVERIFY(QFile::rename(part, path) || (QFile::remove(path) && QFile::rename(part, path)));
    using namespace std::chrono;
    // Frame 1 is dated 59 seconds back, frame 2 58 and frame 3 57, so successive captures differ
    // by at least a second in their time however quickly they are written.
    std::filesystem::last_write_time(
        path.toStdString(), std::filesystem::file_time_type::clock::now() - seconds(60 - frame));
}

// The title is escaped and anchored at both ends, so a window whose title merely contains it does
// not count.
QStringList VisibleDialogs() {
    return VisibleWindows({"--name", "^" + QRegularExpression::escape(MainTitle) + "$"});
}

// Minimised (iconic), as opposed to shown or hidden (withdrawn).
bool WindowIsMinimised(const QString& window) {
    // WM_STATE is kept by the window manager, so the answer needs one running. If xprop gives no
    // output, the window counts as not minimised.
    QProcess xprop;
    xprop.start(QStringLiteral("/usr/bin/xprop"), {"-id", window, "WM_STATE"});
    xprop.waitForFinished(30000);
    return xprop.readAllStandardOutput().contains("window state: Iconic");
}

// The program's icon in the notification area: a visible window of its class of icon size.
bool TrayIconShown() {
    // The class alone would also match the program's dialog; the size decides. A window of 32x32
    // passes, one of 33x32 does not, and one without a readable geometry is passed over.
    for (const QString& window : VisibleWindows({"--class", "vellicor"})) {
        const QString geometry = Xdotool({"getwindowgeometry", window});
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(geometry);
        if (size.hasMatch() && size.captured(1).toInt() <= 32 && size.captured(2).toInt() <= 32) {
            return true;
        }
    }
    return false;
}

} // namespace

// Drives the real executable as child processes and judges it by exit codes, output, files and
// windows. The test functions share one object: init() makes the environment anew, a test may
// alter it, Run() hands it to the process it starts, and cleanup() ends and frees those processes.
// A change to the environment therefore has to come before the Run() it is meant for.
class ProgramStartTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(file.SetUp());
        QVERIFY(QDir().mkpath(folder.filePath("run")));
        // The XDG base directory rules ask for a runtime folder that its owner alone can enter,
        // mode 0700.
        QFile::setPermissions(folder.filePath("run"), QFileDevice::ReadOwner |
                                                          QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner);
        // Taken afresh for each test, so variables that an earlier test removed, such as DISPLAY,
        // are back before the lines below set their own.
        environment = QProcessEnvironment::systemEnvironment();
        // Log lines are counted in this buffer, so text left from an earlier test would spoil the
        // counts.
        output.clear();
        environment.insert("XDG_CONFIG_HOME", folder.filePath("config"));
        environment.insert("XDG_RUNTIME_DIR", folder.filePath("run"));
        environment.insert("XDG_PICTURES_DIR", folder.filePath("pictures"));
        // The first-run values made here are the program's own.
        qputenv("XDG_PICTURES_DIR", folder.filePath("pictures").toLocal8Bit());
        // The first-run folders lie in this home, the status log file in its state folder.
        environment.insert("HOME", folder.path());
        environment.insert("XDG_STATE_HOME", folder.filePath("state"));
    }

    void cleanup() {
        // The output is printed before the processes are freed, since it is lost with them.
        if (QTest::currentTestFailed()) {
            for (QProcess* copy : copies) {
                qInfo("%s", (Collected(*copy) + copy->readAllStandardError()).constData());
            }
        }
        // Waiting after the kill makes sure that a process is gone before its object is deleted
        // and before the next test looks for windows.
        for (QProcess* copy : copies) {
            if (copy->state() != QProcess::NotRunning) {
                copy->kill();
                copy->waitForFinished();
            }
        }
        qDeleteAll(copies);
        // init() does not empty the list; pointers left in it would be used again, after deletion,
        // by the next cleanup().
        copies.clear();
    }

    // With no display set, these answers have to come before the program needs one. Status 1
    // stands for a command line it does not understand, unlike the 2 of a refused headless run.
    void helpVersionAndMistakesAnswerWithoutADisplay() {
        WithoutDisplay();
        QProcess& version = Run({"--version"});
        QVERIFY(version.waitForFinished(Timeout));
        QCOMPARE(version.exitCode(), 0);
        QCOMPARE(version.readAllStandardOutput(), QByteArray("Vellicor for Korvane 1.6.1\n"));

        QProcess& help = Run({"--help"});
        QVERIFY(help.waitForFinished(Timeout));
        QCOMPARE(help.exitCode(), 0);
        const QByteArray helpText = help.readAllStandardOutput();
        for (const char* option : {"--help", "--version", "--minimized", "--headless"}) {
            QVERIFY2(helpText.contains(option), option);
        }

        QProcess& mistake = Run({"--bogus"});
        QVERIFY(mistake.waitForFinished(Timeout));
        QCOMPARE(mistake.exitCode(), 1);
        QVERIFY(mistake.readAllStandardError().contains("Unknown option 'bogus'."));
    }

    // Rewrites the capture three times and follows each update to the files in the server's
    // folder, then ends the run by a signal and checks its output and the status log file.
    void headlessRunPublishesEveryUpdateAndEndsOnSigterm() {
        FtpTestServer server;
        QVERIFY(server.Started());
        const QString remote = QString::fromStdString(server.Root().string()) + "/pub";
        QVERIFY(QDir().mkpath(remote));
        // A run is refused when the folder of the image does not exist, so it is made beforehand.
        QVERIFY(QDir().mkpath(folder.filePath("out")));
        MainDlgSettings settings = SettingsStore::FirstRunSettings();
        settings.captureFile = folder.filePath("capture.bmp").toStdString();
        settings.imageFile = folder.filePath("out/screen.gif").toStdString();
        settings.animationFile = folder.filePath("out/animation.gif").toStdString();
        settings.skipMinutes = 0;
        settings.captureEnabled = 0; // a host program writes the capture
        settings.remoteLocation = server.Address() + "/pub";
        settings.ftpLogin = "writer";
        settings.ftpPassword = "secret";
        file.Save(settings);

        WithoutDisplay();
        QProcess& run = Run({"--headless"});
        // The first run has to be at work before the second starts; otherwise the second could be
        // the one that gets to run.
        QTRY_VERIFY_WITH_TIMEOUT(Collected(run).contains("Waiting for update"), Timeout);
        // A second copy of the user's would publish through the same temporary name.
        QProcess& second = Run({"--headless"});
        QVERIFY(second.waitForFinished(Timeout));
        QCOMPARE(second.exitCode(), 2);
        // The message must name the first run's process, so the whole text is compared with its
        // number filled in.
        QCOMPARE(second.readAllStandardError(),
                 QByteArray("The export routine is already running in another copy of Vellicor "
                            "(process ") +
                     QByteArray::number(run.processId()) + ").\n");
        // The next capture is written only after the published animation has grown to `frame`
        // images. Two captures in quick succession could pass as one update, and the count would
        // then never reach 3.
        for (int frame = 1; frame <= 3; ++frame) {
            WriteCapture(folder.filePath("capture.bmp"), frame);
            QTRY_COMPARE_WITH_TIMEOUT(GifImageCount(remote + "/animation.gif"),
                                      std::optional<int>(frame), Timeout);
        }
        // Back to waiting after the third update.
        QTRY_COMPARE_WITH_TIMEOUT(Collected(run).count("Waiting for update of screen capture file"),
                                  4, Timeout);
        ::kill(static_cast<pid_t>(run.processId()), SIGTERM);
        // A process that SIGTERM ends by default counts as crashed in QProcess. NormalExit with
        // status 0 shows that the program handled the signal and ended by itself.
        QVERIFY(run.waitForFinished(Timeout));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);
        // After three updates the image still holds one picture, while the animation has gained
        // one with each.
        QCOMPARE(GifImageCount(remote + "/screen.gif"), std::optional<int>(1));
        QCOMPARE(GifImageCount(folder.filePath("out/animation.gif")), std::optional<int>(3));

        // Collecting once more after the end brings in the last lines, among them the one about
        // the abort.
        const QString log = QString::fromLocal8Bit(Collected(run));
        QCOMPARE(log.count("----- Update of screen capture file detected: "), 3);
        QCOMPARE(log.count("/out/animation.gif stored."), 3);
        QVERIFY2(log.endsWith("Export routine aborted by user.\n"), qPrintable(log));
        QVERIFY(!log.contains('\r'));
        // The password set above is "secret". This looks for the bare word, so a path or message
        // containing it would fail the test as well.
        QVERIFY(!log.contains("secret"));

        // The status log file tells this run of the program from others.
        QFile kept(folder.filePath("state/Vellicor/status.log"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(kept.readAll()).split('\n', Qt::SkipEmptyParts);
        // More than the start and end lines must be there, so the run's own messages are in the
        // file too.
        QVERIFY(lines.size() > 2);
        QVERIFY2(lines.front().endsWith(" Vellicor for Korvane 1.6.1 started."),
                 qPrintable(lines.front()));
        QVERIFY2(lines.back().endsWith(" Vellicor for Korvane 1.6.1 ended."),
                 qPrintable(lines.back()));
    }

    // Each case alters the first-run settings, saves them and starts a run that must end by itself
    // with status 2. The messages are compared whole, so an additional complaint fails the case as
    // well.
    void headlessRunRefusesWhatStartRefusesWithStatus2() {
        struct Case {
            std::function<void(MainDlgSettings&)> change;
            QByteArray message;
        };
        const Case cases[] = {
            {[](MainDlgSettings& s) { s.rate = 0; },
             "Please enter a rate between 1 and 360 min/sec.\n"},
            {[](MainDlgSettings& s) { s.captureFile.clear(); },
             "No screen capture filename entered.\n"},
            {[](MainDlgSettings& s) { s.imageFile = "/nonexistent-vellicor/screen.gif"; },
             "The folder /nonexistent-vellicor of the image does not exist.\nPlease create it, "
             "or choose a folder inside your home folder.\n"},
            {[](MainDlgSettings& s) { s.captureEnabled = 1; },
             "The screen capture needs a display, and none could be opened.\n"},
            {[](MainDlgSettings& s) {
                 // With both switches on, the answer is the one about the window and not the one
                 // about the display, although there is no display either: the window is checked
                 // first.
                 s.captureEnabled = 1;
                 s.activateBeforeCapture = 1;
             },
             "Activating a window before capture needs the window chosen in the dialog; start "
             "Vellicor without --headless.\n"},
            // A password kept in the secret store, which is not asked without a session bus.
            {[](MainDlgSettings& s) {
                 s.ftpLogin = "writer";
                 // The rate of 0 gives the run a refusal to end on after the password message, and
                 // shows the order in which the two are printed.
                 s.rate = 0;
             },
             "The FTP password could not be read: the desktop's secret store did not answer. "
             "The uploads log in without it.\n"
             "Please enter a rate between 1 and 360 min/sec.\n"},
        };
        WithoutDisplay();
        for (const Case& c : cases) {
            MainDlgSettings settings = SettingsStore::FirstRunSettings();
            c.change(settings);
            file.Save(settings);
            QProcess& run = Run({"--headless"});
            QVERIFY(run.waitForFinished(Timeout));
            QCOMPARE(run.exitCode(), 2);
            QCOMPARE(run.readAllStandardError(), c.message);
            // Refusals go to standard error alone.
            QCOMPARE(run.readAllStandardOutput(), QByteArray());
        }
    }

    // Too much to hold: an upload list over 1 MiB, and a settings file over 1.5 MiB, which is
    // then neither read nor touched.
    void headlessRunRefusesAListOver1MiBAndASettingsFileOver1Point5MiB() {
        WithoutDisplay();
        std::string list;
        // A line has 9 + 990 + 4 + 2 = 1005 bytes, so 1200 of them make 1,206,000: over 1 MiB
        // (1,048,576), yet under the 1.5 MiB (1,572,864) at which the settings file would be
        // refused instead.
        for (int line = 0; line < 1200; ++line) {
            list += "/srv/www/" + std::string(990, 'a') + ".gif\r\n";
        }
        file.Save(SettingsStore::FirstRunSettings(), nullptr, list);
        QProcess& refusedList = Run({"--headless"});
        QVERIFY(refusedList.waitForFinished(Timeout));
        QCOMPARE(refusedList.exitCode(), 2);
        QCOMPARE(refusedList.readAllStandardError(),
                 QByteArray(SettingsStore::UploadListTooLargeMessage) + "\n");

        const QString path = QtRegistryKeyFactory::SettingsFilePath();
        {
            // The inner block closes the file, and so writes out its buffer, before the program is
            // started. The 2 MiB value alone exceeds the limit.
            QFile large(path);
            QVERIFY(large.open(QIODevice::WriteOnly | QIODevice::Truncate));
            large.write("[General]\nSC=/kept.bmp\nIC=" + QByteArray(2 * 1024 * 1024, 'x') + "\n");
        }
        const QByteArray before = [&] {
            QFile large(path);
            return large.open(QIODevice::ReadOnly) ? large.readAll() : QByteArray();
        }();
        QProcess& refusedFile = Run({"--headless"});
        QVERIFY(refusedFile.waitForFinished(Timeout));
        QCOMPARE(refusedFile.exitCode(), 2);
        // The file does name a capture file, /kept.bmp. The complaint that none was entered shows
        // that nothing was taken from it.
        QCOMPARE(refusedFile.readAllStandardError(),
                 "The settings could not be read from " + path.toUtf8() +
                     ": it is larger than 1.5 MiB, more than any settings this program writes, "
                     "and is left as it is.\nNo screen capture filename entered.\n");
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QVERIFY(after.readAll() == before);
        QVERIFY(after.remove());
    }

    void secondCopyBringsTheFirstOutOfTheTrayAndEnds() {
        QProcess& first = Run({"--minimized"});
        // The first copy must have settled in the notification area with its dialog hidden;
        // otherwise the dialog found later could be one that was on screen anyway.
        QTRY_VERIFY_WITH_TIMEOUT(TrayIconShown(), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(VisibleDialogs().isEmpty(), Timeout);

        QProcess& second = Run({});
        QVERIFY(second.waitForFinished(Timeout));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(VisibleDialogs().size(), 1, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!TrayIconShown(), Timeout);
        // The dialog on screen belongs to the first copy, as the second has ended; the first must
        // still be running behind it.
        QCOMPARE(first.state(), QProcess::Running);
    }

    // Without a runtime folder the copies meet in a private one under the state folder, never
    // in a folder another user could have made (Qt's /tmp/runtime-<user>) or the root folder.
    void withoutARuntimeFolderTheSecondCopyStillFindsTheFirst() {
        environment.remove("XDG_RUNTIME_DIR");
        environment.insert("XDG_STATE_HOME", folder.filePath("state"));
        Run({});
        QTRY_COMPARE_WITH_TIMEOUT(VisibleDialogs().size(), 1, Timeout);
        const QString runtime = folder.filePath("state/Vellicor/runtime");
        // Qt lists sockets under QDir::System. The second copy waits for this entry because a
        // visible dialog does not by itself tell that the socket is there.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(runtime).entryList({"vellicor-*"}, QDir::System).isEmpty(),
                                 Timeout);
        // Qt reports the rights of the owner and those of the current user separately. Mode 0700
        // on a folder of one's own sets these six flags, and a right for group or others would
        // break the equality.
        QCOMPARE(QFileInfo(runtime).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                     QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);

        QProcess& second = Run({});
        QVERIFY(second.waitForFinished(Timeout));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(VisibleDialogs().size(), 1);
    }

    void secondCopyRaisesAFirstHiddenBehindAnotherWindow() {
        Run({});
        QTRY_COMPARE_WITH_TIMEOUT(VisibleDialogs().size(), 1, Timeout);
        // The window is remembered so that the end of the test can tell this very dialog from a
        // new one.
        const QString dialog = VisibleDialogs().constFirst();
        // Started through Run() so that cleanup() ends it too.
        Run({"-geometry", "1200x900+0+0", "covering the dialog"}, "/usr/bin/xmessage");
        QString coverWindow;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(coverWindow = VisibleWindows({"--class", "xmessage"}).value(0)).isEmpty(), Timeout);
        // The cover must really have the focus first. Were the dialog still active, the last
        // comparison would hold without the second copy doing anything.
        Xdotool({"windowactivate", "--sync", coverWindow});
        QTRY_COMPARE_WITH_TIMEOUT(Xdotool({"getactivewindow"}), coverWindow, Timeout);

        QProcess& second = Run({});
        QVERIFY(second.waitForFinished(Timeout));
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(Xdotool({"getactivewindow"}), dialog, Timeout);
    }

    // Run alone in a session without a notification area (VELLICOR_TEST_NO_TRAY set).
    void minimizedWithoutANotificationAreaWaitsOnTheTaskbar() {
        if (qEnvironmentVariableIsEmpty("VELLICOR_TEST_NO_TRAY")) {
            QSKIP("needs a session without a notification area");
        }
        Run({"--minimized"});
        QString dialog;
        // The search leaves out the visibility condition, since a minimised window would not meet
        // it. Of several matches the first line is taken.
        QTRY_VERIFY_WITH_TIMEOUT(
            !(dialog = Xdotool({"search", "--name", "^" + MainTitle + "$"}).section('\n', 0, 0))
                 .isEmpty(),
            Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(WindowIsMinimised(dialog), Timeout);
        QVERIFY(!TrayIconShown());
    }

    void socketOfAKilledCopyIsTakenOver() {
        QProcess& killed = Run({});
        QTRY_COMPARE_WITH_TIMEOUT(VisibleDialogs().size(), 1, Timeout);
        // On Unix this sends SIGKILL, which a program cannot catch, so it has no chance to remove
        // its socket.
        killed.kill();
        QVERIFY(killed.waitForFinished(Timeout));
        const QStringList left =
            QDir(folder.filePath("run")).entryList({"vellicor-*"}, QDir::System);
        // Without a socket left behind, the rest would pass as an ordinary first start and prove
        // nothing.
        QVERIFY2(!left.isEmpty(), "the killed copy leaves its socket");
        // The dead copy's window has to leave the screen first, or the count of 1 below could be
        // met by it.
        QTRY_VERIFY_WITH_TIMEOUT(VisibleDialogs().isEmpty(), Timeout);

        QProcess& next = Run({});
        QTRY_COMPARE_WITH_TIMEOUT(VisibleDialogs().size(), 1, Timeout);
        // A copy that took the stale socket for a living one would have ended, as second copies
        // do.
        QCOMPARE(next.state(), QProcess::Running);
        // And it answers the copy after it.
        QProcess& third = Run({});
        QVERIFY(third.waitForFinished(Timeout));
        QCOMPARE(third.exitCode(), 0);
        QCOMPARE(VisibleDialogs().size(), 1);
    }

private:
    // Affects processes started afterwards. The session bus goes as well, so the desktop's secret
    // store cannot be asked.
    void WithoutDisplay() {
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
    }

    // What `run` has written to its standard output so far.
    const QByteArray& Collected(QProcess& run) {
        // Reading empties the process's buffer, so the text is gathered here for repeated searches
        // and counts. There is one buffer for the whole test: collecting from two processes would
        // mix their output.
        output += run.readAllStandardOutput();
        return output;
    }

    // The returned process belongs to `copies` and is deleted by cleanup(), so the reference must
    // not outlive the test. Waiting for the start makes processId() usable at once.
    QProcess& Run(const QStringList& arguments, const QString& program = Executable) {
        auto* copy = new QProcess;
        copies.push_back(copy);
        copy->setProcessEnvironment(environment);
        copy->setProgram(program);
        copy->setArguments(arguments);
        copy->start();
        copy->waitForStarted();
        return *copy;
    }

    SettingsFileFixture file;
    // Refers into `file`, which therefore has to be declared before it.
    QTemporaryDir& folder = file.folder;
    QProcessEnvironment environment;
    QByteArray output;
    std::vector<QProcess*> copies;
};

// The test itself runs without a GUI application object and needs no display of its own; it sees
// windows through outside tools.
QTEST_GUILESS_MAIN(ProgramStartTest)
#include "ProgramStartTest.moc"
