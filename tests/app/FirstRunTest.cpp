// The main dialog of a user's first run, on the offscreen platform, with the settings file of
// a configuration folder of its own.
#include "ControlIds.h"
#include "DialogBuilder.h"
#include "MainDlgFixture.h"
#include "SettingsFileFixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class FirstRunTest : public QObject {
    Q_OBJECT

private:
    SettingsFileFixture file;
    QTemporaryDir& folder = file.folder;
    MessageScript messages;
    FakeRoutine routine;
    std::unique_ptr<CMainDlg> dialog;

    void Open() {
        dialog = std::make_unique<CMainDlg>(
            MainDlgServices{file.registry, routine.Function(),
                            [this](QWidget&, const std::string& text, MessageButtons buttons) {
                                return messages.Answer(text, buttons);
                            }});
        dialog->show();
        QCoreApplication::processEvents();
    }

    QString Text(int id) const { return FindControl<QLineEdit>(*dialog, id)->text(); }
    bool Checked(int id) const { return FindControl<QAbstractButton>(*dialog, id)->isChecked(); }
    void Start() { FindControl<QPushButton>(*dialog, IdStart)->click(); }

private slots:
    void init() {
        QVERIFY(file.SetUp());
        // A home of its own, so that the pictures folder, still missing, lies inside it.
        qputenv("HOME", folder.path().toLocal8Bit());
        qputenv("XDG_PICTURES_DIR", folder.filePath("pictures").toLocal8Bit());
        messages = {};
    }

    void cleanup() {
        if (dialog && dialog->Run().Started()) {
            dialog->Job().routineState = RoutineStopRequested;
            QTRY_VERIFY(!dialog->Run().WorkerRunning());
        }
        dialog.reset();
    }

    void withoutSettingsTheDialogShowsValuesThatStartAccepts() {
        Open();
        const int runs = routine.runs;
        const QString pictures = folder.filePath("pictures/Vellicor/");
        QCOMPARE(Text(IdCaptureFile), pictures + "screen.bmp");
        QCOMPARE(Text(IdImageFile), pictures + "screen.gif");
        QCOMPARE(Text(IdAnimationFile), pictures + "animation.gif");
        QCOMPARE(Text(IdRate), QStringLiteral("10"));
        QCOMPARE(Text(IdSpan), QStringLiteral("120"));
        QCOMPARE(Text(IdFrameDelay), QStringLiteral("300"));
        QCOMPARE(Text(IdSkipMinutes), QStringLiteral("5"));
        QCOMPARE(Text(IdCaptureInterval), QStringLiteral("5"));
        QVERIFY2(Checked(IdCaptureEnabled),
                 "with no host program the capture is the program's own");
        QVERIFY(Checked(IdPassiveMode));
        QVERIFY(!Checked(IdActiveMode));
        QVERIFY(Checked(IdViaTempFile));
        QVERIFY(Checked(IdChangedPartOnly));
        QVERIFY2(!QFile::exists(QtRegistryKeyFactory::SettingsFilePath()),
                 "nothing is saved until the user saves");

        FindControl<QLineEdit>(*dialog, IdRemoteLocation)->setText("127.0.0.1:2121/pub");
        Start();
        QCOMPARE(messages.shown, std::vector<std::string>{});
        QTRY_COMPARE(routine.runs.load(), runs + 1);
        QCOMPARE(dialog->Job().remoteLocation, std::string("127.0.0.1:2121/pub"));
        QCOMPARE(dialog->Job().rate, 10);
        QCOMPARE(dialog->Job().span, 120);
        QCOMPARE(dialog->Job().frameDelay, 300);
        QCOMPARE(dialog->Job().skipMinutes, 5);
        QCOMPARE(dialog->Job().captureEnabled, std::uint8_t(1));
        QCOMPARE(dialog->Job().captureInterval, 5);
        QCOMPARE(dialog->Job().passiveMode, std::uint8_t(1));
        QCOMPARE(dialog->Job().uploadViaTempFile, std::uint8_t(1));
        QCOMPARE(dialog->Job().changedPartOnly, std::uint8_t(1));
        // A Start that passes its checks saves the settings, the first-run values with them.
        QVERIFY(QFile::exists(QtRegistryKeyFactory::SettingsFilePath()));
    }

    void aStoredFileWithoutValuesKeepsTheZerosThatStartRefuses() {
        QVERIFY(QDir().mkpath(folder.filePath("config/Vellicor")));
        QFile file(QtRegistryKeyFactory::SettingsFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nSC=/tmp/capture.bmp\nAF=/tmp/animation.gif\n");
        file.close();
        Open();
        const int runs = routine.runs;
        QCOMPARE(Text(IdRate), QStringLiteral("0"));
        QVERIFY(Checked(IdActiveMode));
        QVERIFY2(!Checked(IdChangedPartOnly), "an older file keeps whole frames");
        Start();
        QCOMPARE(messages.shown,
                 std::vector<std::string>{"Please enter a rate between 1 and 360 min/sec."});
        QCOMPARE(routine.runs.load(), runs);
    }
};

QTEST_MAIN(FirstRunTest)
#include "FirstRunTest.moc"
