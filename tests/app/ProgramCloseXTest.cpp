// The program itself on a display with a window manager and a notification area, ended the
// ways a desktop ends it: keys, the window manager's close, signals. Windows are found and
// driven from outside with xdotool and wmctrl, as a person's mouse and keyboard would.
#include "ProgramProbes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

constexpr int Patience = 30000;
const QString MainTitle = QStringLiteral("Vellicor for Korvane");

// The visible window of `pid` titled `title` other than `besides`; empty while there is none.
// The message boxes carry the main window's title as theirs.
QString VisibleWindow(qint64 pid, const QString& title, const QString& besides = {}) {
    const QStringList windows =
        Xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name",
                 "^" + QRegularExpression::escape(title) + "$"})
            .split('\n', Qt::SkipEmptyParts);
    for (const QString& window : windows) {
        if (window != besides) {
            return window;
        }
    }
    return {};
}

QString ActiveWindow() {
    return Xdotool({"getactivewindow"});
}

} // namespace

class ProgramCloseXTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir config;
    QProcess program;

    QString SettingsPath() const { return config.filePath("Vellicor/Vellicor.conf"); }

    // Settings that pass Start's checks, without the colour-depth positions that every save
    // writes: their presence tells that the program saved.
    void StoreSettings() {
        QFile::remove(SettingsPath());
        QSettings settings(SettingsPath(), QSettings::IniFormat);
        settings.setValue("SC", config.filePath("capture.bmp"));
        settings.setValue("IF", config.filePath("screen.gif"));
        settings.setValue("RT", 10);
        settings.setValue("SP", 120);
        settings.setValue("PA", 300);
        settings.setValue("SF", 5);
        settings.setValue("SCI", 5);
    }

    QString Stored(const QString& name) const {
        return QSettings(SettingsPath(), QSettings::IniFormat).value(name).toString();
    }

    bool Saved() const { return QSettings(SettingsPath(), QSettings::IniFormat).contains("ICD"); }

    // The program started with the export running from the start; its dialog, minimised on
    // the taskbar, once the routine has started.
    QString StartRunningProgram() {
        QSettings(SettingsPath(), QSettings::IniFormat).setValue("AUS", "TRUE");
        program.start(QStringLiteral(VELLICOR_EXECUTABLE), {});
        QString dialog;
        [&] {
            QVERIFY(program.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(
                !(dialog =
                      Xdotool({"search", "--all", "--pid", QString::number(program.processId()),
                               "--name", "^" + QRegularExpression::escape(MainTitle) + "$"})
                          .section('\n', 0, 0))
                     .isEmpty(),
                Patience);
            // Start saves the settings, and minimises the dialog after that.
            QTRY_VERIFY_WITH_TIMEOUT(
                Saved() && VisibleWindow(program.processId(), MainTitle).isEmpty(), Patience);
        }();
        return dialog;
    }

    // Starts the program and returns its dialog once it is on screen and has the focus.
    QString StartProgram() {
        program.start(QStringLiteral(VELLICOR_EXECUTABLE), {});
        QString dialog;
        [&] {
            QVERIFY(program.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(
                !(dialog = VisibleWindow(program.processId(), MainTitle)).isEmpty(), Patience);
            QTRY_COMPARE_WITH_TIMEOUT(ActiveWindow(), dialog, Patience);
        }();
        return dialog;
    }

    void ExpectEndedWithStatus0() {
        QVERIFY(program.waitForFinished(Patience));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // Answers the question that is open over `dialog` with its default button, Yes.
    void AnswerYes(const QString& dialog) {
        QString box;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(box = VisibleWindow(program.processId(), MainTitle, dialog)).isEmpty() ||
                program.state() == QProcess::NotRunning,
            Patience);
        QVERIFY2(!box.isEmpty(), "the program ended without a question");
        Xdotool({"windowactivate", "--sync", box});
        QTRY_COMPARE_WITH_TIMEOUT(ActiveWindow(), box, Patience);
        Xdotool({"key", "--clearmodifiers", "Return"});
    }

private slots:
    void init() {
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

    void cleanup() {
        Xdotool({"keyup", "Escape"});
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    // The first run ended with Escape sent to its window (which leaves the key down in the X
    // server when the window is gone before the key comes up), the second closed through the
    // window manager: the close asks, as it does while idle, and Yes saves.
    void aCloseAfterARunEndedByEscapeAsks() {
        for (int round = 0; round < 50; ++round) {
            StoreSettings();
            const QString first = StartProgram();
            Xdotool({"key", "--window", first, "Escape"});
            ExpectEndedWithStatus0();
            QVERIFY(!Saved());

            const QString second = StartProgram();
            QCOMPARE(QProcess::execute(QStringLiteral("/usr/bin/wmctrl"), {"-c", MainTitle}), 0);
            AnswerYes(second);
            ExpectEndedWithStatus0();
            QVERIFY2(Saved(), qPrintable(QStringLiteral("round %1").arg(round)));
            if (QTest::currentTestFailed()) {
                return;
            }
        }
    }

    // A termination signal saves the settings as Exit does, typed ones included, without a
    // question, and the program ends with status 0; while the export runs too.
    void aTerminationSignalSaves_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("running");
        QTest::newRow("SIGTERM, idle") << SIGTERM << false;
        QTest::newRow("SIGINT, idle") << SIGINT << false;
        QTest::newRow("SIGHUP, idle") << SIGHUP << false;
        QTest::newRow("SIGTERM, running") << SIGTERM << true;
        QTest::newRow("SIGHUP, running") << SIGHUP << true;
    }

    void aTerminationSignalSaves() {
        QFETCH(int, signalNumber);
        QFETCH(bool, running);
        StoreSettings();
        if (running) {
            StartRunningProgram();
            QSettings(SettingsPath(), QSettings::IniFormat).remove("ICD");
        } else {
            StartProgram();
            // The focus starts in the capture file's field.
            Xdotool({"key", "--clearmodifiers", "ctrl+a"});
            Xdotool({"type", "--delay", "20", "/tmp/typed.bmp"});
        }
        // xdotool returns once the X server has sent the keys on: the signal comes after them.
        QVERIFY(::kill(static_cast<pid_t>(program.processId()), signalNumber) == 0);
        ExpectEndedWithStatus0();
        QVERIFY(Saved());
        if (!running) {
            QCOMPARE(Stored("SC"), QStringLiteral("/tmp/typed.bmp"));
        }
    }

    // Escape while the export runs asks Exit's question; Yes saves and ends with status 0.
    void escapeWhileRunningAsks() {
        StoreSettings();
        const QString dialog = StartRunningProgram();
        QSettings(SettingsPath(), QSettings::IniFormat).remove("ICD");
        Xdotool({"windowactivate", "--sync", dialog});
        QTRY_COMPARE_WITH_TIMEOUT(ActiveWindow(), dialog, Patience);
        Xdotool({"key", "--clearmodifiers", "Escape"});
        AnswerYes(dialog);
        ExpectEndedWithStatus0();
        QVERIFY(Saved());
    }
};

QTEST_MAIN(ProgramCloseXTest)
#include "ProgramCloseXTest.moc"
