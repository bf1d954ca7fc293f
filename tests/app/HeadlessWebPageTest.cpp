// The run without a display refuses a web page whose public address a browser cannot open, as
// the dialog's Start does: the reason on standard error, status 2, nothing published.
#include "SettingsFileFixture.h"

#include <QProcess>
#include <QtTest>

// Saves settings to a temporary folder, starts the real program on them as a child process, and
// judges it only by its exit and its two output streams.
class HeadlessWebPageTest : public QObject {
    Q_OBJECT

private slots:
    void refusesAnAddressStartRefusesWithStatus2() {
        SettingsFileFixture file;
        QVERIFY(file.SetUp());
        MainDlgSettings settings = SettingsStore::FirstRunSettings();
        settings.publishWebPage = 1;
        settings.publicAddress = "example.org/cam/";
        file.Save(settings);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the child at the fixture's folder, so it reads the settings saved above and not
        // those of the user running the test.
        environment.insert("XDG_CONFIG_HOME", file.folder.filePath("config"));
        environment.insert("XDG_STATE_HOME", file.folder.filePath("state"));
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}) {
            environment.remove(name);
        }
        QProcess run;
        run.setProcessEnvironment(environment);
        run.start(VELLICOR_EXECUTABLE, {"--headless"});
        QVERIFY(run.waitForFinished(60000));
        // Checked before the code, since QProcess gives a meaningful exit code only after a normal
        // exit.
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 2);
        QCOMPARE(run.readAllStandardError(),
                 QByteArray("Please enter the public address of the web page: an http:// or "
                            "https:// address with a host, such as https://example.org/cam/.\n"));
        QCOMPARE(run.readAllStandardOutput(), QByteArray());
    }
};

// Creates a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(HeadlessWebPageTest)
#include "HeadlessWebPageTest.moc"
