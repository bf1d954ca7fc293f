// Exit while the export routine or the connection test runs ends the process at once and
// cleanly, settings saved.
#include "FtpTestServer.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Runs the exit probe as a separate process, because the end of a whole process is what is
// checked, then reads the settings file it left behind.
class MainDlgExitTest : public QObject {
    Q_OBJECT

private slots:
    void exitWhileTheRoutineRunsEndsTheProcessWithTheSettingsSaved_data() {
        QTest::addColumn<bool>("connectionTest");
        QTest::newRow("export routine") << false;
        // True adds the server's address as a second argument, and the probe then clicks Test
        // instead of Start.
        QTest::newRow("connection test, server silent") << true;
    }

    void exitWhileTheRoutineRunsEndsTheProcessWithTheSettingsSaved() {
        QFETCH(bool, connectionTest);
        // Started for both rows but used by one; it outlives the probe, so the connection stays
        // unanswered until the exit.
        FtpTestServer silent(FtpTestServer::Kind::Silent);
        QVERIFY(silent.Started());
        QStringList arguments{"/tmp/exit-probe-capture.bmp"};
        if (connectionTest) {
            arguments << QString::fromStdString(silent.Address());
        }
        QTemporaryDir config;
        QVERIFY(config.isValid());
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", config.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(EXIT_PROBE), arguments);
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        // The probe returns 3 when nothing is busy 300 ms after its click, so 0 also shows that
        // Exit met running work.
        QCOMPARE(probe.exitCode(), 0);

        QSettings saved(config.path() + "/Vellicor/Vellicor.conf", QSettings::IniFormat);
        // The name the probe entered in the dialog, so a match means that Exit wrote the changed
        // field.
        QCOMPARE(saved.value("SC").toString(), QStringLiteral("/tmp/exit-probe-capture.bmp"));
        QCOMPARE(saved.value("ICD").toInt(), 7);
    }
};

QTEST_MAIN(MainDlgExitTest)
#include "MainDlgExitTest.moc"
