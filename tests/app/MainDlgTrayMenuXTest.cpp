// The notification-area icon of the main dialog in a real X session (Xvfb, openbox, trayer),
// driven with real clicks: every entry of its menu with the routine idle and running (the
// real routine publishing to an FTP server on loopback), and the notice that tells where the
// dialog went; what the menu and the dialog open in the desktop's programs.
#include "ControlIds.h"
#include "DialogBuilder.h"
#include "FtpTestServer.h"
#include "IconColours.h"
#include "ImageFixtures.h"
#include "MainDlgFixture.h"
#include "Menus.h"
#include "PasswordScrambling.h"
#include "PublishIndicator.h"
#include "XSessionProbes.h"

#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdint>
#include <ctime>
#include <filesystem>

namespace {

constexpr int Patience = 30000;
const QString NoticeStart = QStringLiteral("Vellicor keeps publishing from here. Next update ");

// A small 24-bit bitmap.
QByteArray CaptureBitmap() {
    const Bytes file = MakeBitmap({.width = 16, .height = 8, .bits = 24, .pixel = [](int x, int y) {
                                       return static_cast<std::uint32_t>(x * 0x0D1A27 + y * 0x4E);
                                   }});
    return QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<int>(file.size()));
}

// The texts of the notifications the icon has shown as balloons (no notification service
// runs in the test session).
class BalloonTexts : public QObject {
public:
    BalloonTexts() { qApp->installEventFilter(this); }
    ~BalloonTexts() override { qApp->removeEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show &&
            qstrcmp(watched->metaObject()->className(), "QBalloonTip") == 0) {
            QStringList texts;
            for (const QLabel* label : watched->findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) { // not the picture
                    texts << label->text();
                }
            }
            shown << texts.join('|');
        }
        return false;
    }
};

IconColours TrayIconColours() {
    QWidget* icon = TrayIconWindow();
    if (icon == nullptr) {
        return {};
    }
    const QRect rect(icon->mapToGlobal(QPoint(0, 0)), icon->size());
    return CountIconColours(QGuiApplication::primaryScreen()
                                ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
                                .toImage());
}

// What a run's notice says, for the own capture every `interval` minutes (0: none).
QString Notice(int interval) {
    if (interval == 0) {
        return NoticeStart + "when the screen capture file changes.";
    }
    const std::int64_t next =
        NextOwnCapture(std::time(nullptr), interval, CPublishIndicator::SystemLocalTime);
    return NoticeStart + "at " + MinuteText(next, CPublishIndicator::SystemLocalTime) + ".";
}

} // namespace

class MainDlgTrayMenuXTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder;
    std::unique_ptr<MemoryRegistry> registry;
    MessageScript messages;
    FakeRoutine fakeRoutine;
    std::unique_ptr<CMainDlg> dialog;

    void Open(bool realRoutine) {
        MainDlgServices services{*registry, fakeRoutine.Function(),
                                 [this](QWidget&, const std::string& text, MessageButtons buttons) {
                                     return messages.Answer(text, buttons);
                                 }};
        if (realRoutine) {
            services.routine = RunExportRoutine;
        }
        dialog = std::make_unique<CMainDlg>(services);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }

    QString CapturePath() const { return folder.filePath("capture.bmp"); }

    void StoreSettings(const std::string& remote = {}) {
        registry->StoreText("SC", CapturePath().toStdString());
        registry->StoreText("IF", folder.filePath("screen.gif").toStdString());
        registry->StoreText("RM", remote);
        registry->StoreText("LG", "writer");
        registry->StoreText("EG", ScramblePassword("secret"));
        registry->StoreText("FM", "TRUE");
        registry->StoreNumber("SCI", 5);
    }

    QPoint IconCentre() {
        QPoint centre;
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(TrayIconWindow() != nullptr, Patience);
            // Embedded and in its place: the notification area may still move a new icon.
            QTRY_VERIFY_WITH_TIMEOUT(TrayIconWindow() && Viewable(*TrayIconWindow()) &&
                                         XWindowRect(*TrayIconWindow()) ==
                                             ScreenRect(*TrayIconWindow()),
                                     Patience);
            centre = ScreenRect(*TrayIconWindow()).center();
        }();
        return centre;
    }

    // The icon's menu opened with a right click; the visible items' texts, the enabled ones
    // marked with "+".
    QStringList OpenMenu() {
        QStringList items;
        [&] {
            QVERIFY(ClickAt(IconCentre(), 3));
            QTRY_VERIFY_WITH_TIMEOUT(
                qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr, Patience);
            const auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            for (const QAction* action : menu->actions()) {
                if (action->isVisible()) {
                    items << (action->isEnabled() ? "+" : "") + action->text();
                }
            }
        }();
        return items;
    }

    // Clicks the open menu's item `text`.
    void Choose(const QString& text) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        QAction* item = nullptr;
        for (QAction* action : menu->actions()) {
            item = action->text() == text ? action : item;
        }
        QVERIFY(item != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!menu->actionGeometry(item).isEmpty(), Patience);
        QVERIFY(ClickAt(menu->mapToGlobal(menu->actionGeometry(item).center()), 1));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() == nullptr, Patience);
    }

    void Minimise() {
        dialog->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible() && TrayIconWindow() != nullptr, Patience);
    }

private slots:
    void initTestCase() {
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
        QVERIFY(folder.isValid());
        qputenv("XDG_STATE_HOME", folder.filePath("state").toLocal8Bit());
        // A stand-in for the desktop's opener that records what it was asked to open.
        const QString bin = folder.filePath("bin");
        QVERIFY(QDir().mkpath(bin));
        QFile opener(bin + "/xdg-open");
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + folder.filePath("opened") + "'\n")
                         .toLocal8Bit());
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", (bin + ":" + qEnvironmentVariable("PATH")).toLocal8Bit());
    }

    void init() {
        registry = std::make_unique<MemoryRegistry>();
        messages = {};
        QFile capture(CapturePath());
        QVERIFY(capture.open(QIODevice::WriteOnly));
        capture.write(CaptureBitmap());
    }

    void cleanup() {
        CancelPendingSteps();
        if (dialog && dialog->Run().Started()) {
            dialog->Job().routineState = RoutineStopRequested;
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->Run().WorkerRunning(), Patience);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialog.reset();
        QTRY_VERIFY_WITH_TIMEOUT(TrayIconWindow() == nullptr, Patience);
    }

    // Idle: Start; running: Stop and Publish now, which publishes the capture as it is at
    // once; the status log opens in the desktop's viewer; Exit's question names the menu's
    // Stop while the dialog is hidden.
    void everyEntryOfTheMenuIdleAndRunning() {
        FtpTestServer server;
        QVERIFY(server.Started());
        StoreSettings(server.Address());
        Open(true);
        Minimise();
        QTRY_VERIFY_WITH_TIMEOUT(TrayIconColours().red > 0, Patience); // no run: crossed out
        QCOMPARE(OpenMenu(),
                 (QStringList{"+Open", "+Start", "Publish now", "+Open status log", "+Exit"}));
        Choose("Start");
        QTRY_COMPARE_WITH_TIMEOUT(dialog->Job().routineState.load(), RoutineRunning, Patience);
        QVERIFY(!dialog->isVisible());
        QVERIFY(messages.shown.empty());
        // The icon shows that a run goes on.
        QTRY_VERIFY_WITH_TIMEOUT(TrayIconColours().red == 0 && TrayIconColours().cyan > 0,
                                 Patience);

        // The capture is older than the run: only Publish now sends it.
        const std::filesystem::path published = server.Root() / "screen.gif";
        QTest::qWait(1500);
        QVERIFY(!std::filesystem::exists(published));
        QCOMPARE(OpenMenu(),
                 (QStringList{"+Open", "+Stop", "+Publish now", "+Open status log", "+Exit"}));
        Choose("Publish now");
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(published), Patience);

        OpenMenu();
        Choose("Open status log");
        const QString log = folder.filePath("state/Vellicor/status.log");
        QTRY_COMPARE_WITH_TIMEOUT(
            [&] {
                QFile opened(folder.filePath("opened"));
                return opened.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(opened.readAll())
                                                        : QString();
            }(),
            log + "\n", Patience);

        OpenMenu();
        Choose("Exit");
        QTRY_COMPARE_WITH_TIMEOUT(messages.shown.size(), std::size_t{1}, Patience);
        QCOMPARE(messages.shown[0],
                 "The export routine is still busy. It is recommended that you stop the routine "
                 "by choosing Stop in the menu of the notification-area icon.\nDo you still want "
                 "to exit the program?");
        QVERIFY(!dialog->isVisible());

        messages.answers = {MessageAnswer::Yes};
        OpenMenu();
        Choose("Stop");
        QTRY_COMPARE_WITH_TIMEOUT(messages.shown.size(), std::size_t{2}, Patience);
        QCOMPARE(messages.shown[1], "Are you sure you want to stop the export routine?");
        QTRY_COMPARE_WITH_TIMEOUT(dialog->Job().routineState.load(), RoutineIdle, Patience);
        // Crossed out again once told to stop.
        QTRY_VERIFY_WITH_TIMEOUT(TrayIconColours().red > 0, Patience);
        // The run has written the image: it can be shown.
        QCOMPARE(OpenMenu(), (QStringList{"+Open", "+Start", "Publish now", "+Show last picture",
                                          "+Open status log", "+Exit"}));
        Choose("Open");
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), Patience);
        QVERIFY(FindControl<QPushButton>(*dialog, IdStart)->isEnabled());
    }

    // The public address opens in the desktop's browser and is copied from the icon's menu and
    // from the menu of the button beside the field, the last picture in the desktop's viewer:
    // each only while the address passes Start's check or the image is there. Every target
    // reaches the opener as one argument.
    void linksOpenFromTheMenuAndTheButtonWhileThereIsSomethingToOpen() {
        const QString address = QStringLiteral("https://example.org/cam/");
        StoreSettings();
        registry->StoreText("WP", "TRUE");
        registry->StoreText("WPA", address.toStdString());
        QFile::remove(folder.filePath("screen.gif"));
        QFile::remove(folder.filePath("opened"));
        const auto opened = [this] {
            QFile file(folder.filePath("opened"));
            return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll())
                                                  : QString();
        };
        Open(false);
        Minimise();
        QCOMPARE(OpenMenu(), (QStringList{"+Open", "+Start", "Publish now", "+Open published page",
                                          "+Copy link", "+Open status log", "+Exit"}));
        Choose("Open published page");
        QTRY_COMPARE_WITH_TIMEOUT(opened(), address + "\n", Patience);
        QGuiApplication::clipboard()->clear();
        OpenMenu();
        Choose("Copy link");
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), address, Patience);

        QFile image(folder.filePath("screen.gif"));
        QVERIFY(image.open(QIODevice::WriteOnly));
        image.write("GIF89a");
        image.close();
        QVERIFY(OpenMenu().contains("+Show last picture"));
        Choose("Show last picture");
        QTRY_COMPARE_WITH_TIMEOUT(opened(), address + "\n" + image.fileName() + "\n", Patience);

        // The button beside the field offers the same two with a click.
        OpenMenu();
        Choose("Open");
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), Patience);
        auto* button = FindControl<QPushButton>(*dialog, IdPublicAddressMenu);
        QVERIFY(button->isEnabled());
        const auto chooseFromButton = [&](const QString& text) {
            // Where Qt believes it is, as the X server has it: the click lands on the button.
            QTRY_VERIFY_WITH_TIMEOUT(Viewable(*dialog) && XWindowRect(*dialog).topLeft() ==
                                                              dialog->mapToGlobal(QPoint(0, 0)),
                                     Patience);
            QVERIFY(ClickAt(button->mapToGlobal(button->rect().center()), 1));
            QTRY_VERIFY_WITH_TIMEOUT(
                qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr, Patience);
            Choose(text);
        };
        QGuiApplication::clipboard()->clear();
        chooseFromButton("Copy link");
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), address, Patience);
        chooseFromButton("Open published page");
        QTRY_COMPARE_WITH_TIMEOUT(opened().count(address), 2, Patience);

        // An address Start would refuse opens nothing: the button is disabled and the icon's
        // menu leaves both out; with the image gone, the picture too.
        auto* field = FindControl<QLineEdit>(*dialog, IdPublicAddress);
        field->clear();
        QTest::keyClicks(field, "example.org/cam/");
        QVERIFY(!button->isEnabled());
        QVERIFY(QFile::remove(image.fileName()));
        Minimise();
        QCOMPARE(OpenMenu(),
                 (QStringList{"+Open", "+Start", "Publish now", "+Open status log", "+Exit"}));
        Choose("Open");
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), Patience);
        QCOMPARE(opened().count('\n'), 3);
    }

    // The first hide into the notification area by Start tells where the dialog went and when
    // the next update comes; later ones do not, but a run started from the icon's menu does.
    void theNoticeOfTheFirstHide_data() {
        QTest::addColumn<bool>("ownCapture");
        QTest::newRow("own capture") << true;
        QTest::newRow("capture by the host program") << false;
    }

    void theNoticeOfTheFirstHide() {
        QFETCH(bool, ownCapture);
        StoreSettings();
        registry->StoreText("ISC", ownCapture ? "TRUE" : "FALSE");
        Open(false);
        BalloonTexts balloons;
        FindControl<QPushButton>(*dialog, IdStart)->click();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->Job().routineState.load(), RoutineRunning, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible() && TrayIconWindow() != nullptr, Patience);
        const QString notice = Notice(ownCapture ? 5 : 0);
        QTRY_COMPARE_WITH_TIMEOUT(balloons.shown, QStringList{"Vellicor for Korvane|" + notice},
                                  Patience);
        if (ownCapture) {
            QTRY_VERIFY_WITH_TIMEOUT(TrayIconWindow()->toolTip().endsWith(
                                         ", next capture " + notice.mid(notice.size() - 6, 5)),
                                     Patience);
        }

        // Stopped, started again and hidden: no second notice.
        messages.answers = {MessageAnswer::Yes};
        OpenMenu();
        Choose("Open");
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), Patience);
        dialog->OnStop();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->Job().routineState.load(), RoutineIdle, Patience);
        FindControl<QPushButton>(*dialog, IdStart)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible() && TrayIconWindow() != nullptr, Patience);
        QTest::qWait(1000);
        QCOMPARE(balloons.shown.size(), 1);

        // Started from the icon's menu while hidden: the notice again.
        messages.answers = {MessageAnswer::Yes};
        OpenMenu();
        Choose("Stop");
        QTRY_COMPARE_WITH_TIMEOUT(dialog->Job().routineState.load(), RoutineIdle, Patience);
        OpenMenu();
        Choose("Start");
        QTRY_COMPARE_WITH_TIMEOUT(balloons.shown.size(), 2, Patience);
        QCOMPARE(balloons.shown[1], "Vellicor for Korvane|" + Notice(ownCapture ? 5 : 0));

        // Remembered with the settings.
        messages.answers = {MessageAnswer::Yes};
        dialog->OnTrayExit();
        QTRY_VERIFY_WITH_TIMEOUT(registry->Text("TN") == "TRUE", Patience);
    }
};

QTEST_MAIN(MainDlgTrayMenuXTest)
#include "MainDlgTrayMenuXTest.moc"
