// The main dialog with the real export routine in a real X session (Xvfb, openbox, trayer),
// driven for many rounds through every way in and out of the notification area while a host
// program rewrites the capture every second. Each round: Start (into the notification area),
// a double-click on the icon, a minimise through the window manager, the icon's menu "Open",
// a hover over the icon, Stop. VELLICOR_STRESS_ROUNDS sets the number of rounds.
#include "ControlIds.h"
#include "DialogBuilder.h"
#include "ImageFixtures.h"
#include "MainDlgFixture.h"
#include "QtTextControl.h"
#include "XSessionProbes.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdint>

namespace {

constexpr int Patience = 30000;
// How long a click on the icon is given to open its menu before the next one.
constexpr int MenuPatience = 5000;

// Mapped where Qt believes it is, as the X server has it, both seen in one look at the window:
// the notification area may still move a new icon between two looks.
bool Placed(const QWidget& window) {
    const XWindowLook look = LookAt(window);
    return look.viewable && look.rect.topLeft() == window.mapToGlobal(QPoint(0, 0));
}

// A small 24-bit bitmap whose colours change with `frame`.
QByteArray CaptureBitmap(int frame) {
    const Bytes file = MakeBitmap(
        {.width = 32, .height = 24, .bits = 24, .pixel = [frame](int x, int y) {
             return static_cast<std::uint32_t>(x * 0x070707 + y * 0x15 + frame * 0x282828) &
                    0xFFFFFFu;
         }});
    return QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<int>(file.size()));
}

} // namespace

class MainDlgStressXTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder;
    MemoryRegistry registry;
    MessageScript messages;
    std::unique_ptr<CMainDlg> dialog;
    QTimer host;
    int frame = 0;
    int round = 0;
    bool finished = false;

    // As a host program writes it: a new file renamed over the old one.
    void WriteCapture() {
        const QString path = folder.filePath("capture.bmp");
        QFile part(path + ".part");
        if (part.open(QIODevice::WriteOnly)) {
            part.write(CaptureBitmap(++frame));
            part.close();
            std::rename(qPrintable(path + ".part"), qPrintable(path));
        }
    }

    QPoint IconCentre() {
        QPoint centre;
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(TrayIconWindow() != nullptr, Patience);
            QTRY_VERIFY_WITH_TIMEOUT(TrayIconWindow()->mapToGlobal(QPoint(0, 0)) != QPoint(0, 0),
                                     Patience);
            // Embedded and in its place: the notification area may still move a new icon.
            QTRY_VERIFY_WITH_TIMEOUT(TrayIconWindow() && Placed(*TrayIconWindow()), Patience);
            QWidget* icon = TrayIconWindow();
            centre = icon->mapToGlobal(icon->rect().center());
        }();
        return centre;
    }

    void WaitUntilShown() {
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible() && !dialog->isMinimized(), Patience);
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), Patience));
        QTRY_VERIFY_WITH_TIMEOUT(TrayIconWindow() == nullptr, Patience);
    }

    void OpenFromTheMenu(bool hoverFirst) {
        // On a busy X server a right click on the icon now and then opens no menu: as a user
        // would, the test clicks again, and says so.
        const QDeadlineTimer deadline(Patience);
        for (;;) {
            const QPoint icon = IconCentre();
            if (hoverFirst) {
                // The pointer rests on the icon a moment before the click.
                QVERIFY(XdoTool({"mousemove", QString::number(icon.x()), QString::number(icon.y()),
                                 "sleep", "0.3"}));
            }
            QVERIFY(ClickAt(icon, 3));
            if (QTest::qWaitFor(
                    [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                    MenuPatience) ||
                deadline.hasExpired()) {
                break;
            }
            qInfo("round %d: no menu %d ms after the click on the icon; clicking again", round,
                  MenuPatience);
        }
        QVERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* open = menu->actions().value(0);
        QTRY_VERIFY_WITH_TIMEOUT(!menu->actionGeometry(open).isEmpty(), Patience);
        QVERIFY(ClickAt(menu->mapToGlobal(menu->actionGeometry(open).center()), 1));
        WaitUntilShown();
    }

private slots:
    void initTestCase() {
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 30000);
        QVERIFY(folder.isValid());
        registry.StoreText("SC", folder.filePath("capture.bmp").toStdString());
        registry.StoreText("IF", folder.filePath("screen.gif").toStdString());
        registry.StoreText("AF", folder.filePath("animation.gif").toStdString());
        registry.StoreNumber("RT", 10);
        registry.StoreNumber("SP", 120);
        registry.StoreNumber("PA", 300);
        registry.StoreNumber("SF", 0);
        registry.StoreNumber("SCI", 5);
        // The notice of the first hide has been shown before: its balloon, with no notification
        // service in the session, would sit over the icon that the rounds click.
        registry.StoreText("TN", "TRUE");
        WriteCapture();
        connect(&host, &QTimer::timeout, this, &MainDlgStressXTest::WriteCapture);
        host.start(1000);
    }

    void roundsThroughTheNotificationArea() {
        const int rounds = qEnvironmentVariableIntValue("VELLICOR_STRESS_ROUNDS") > 0
                               ? qEnvironmentVariableIntValue("VELLICOR_STRESS_ROUNDS")
                               : 200;
        dialog = std::make_unique<CMainDlg>(
            MainDlgServices{registry, RunExportRoutine,
                            [this](QWidget&, const std::string& text, MessageButtons buttons) {
                                return messages.Answer(text, buttons);
                            }});
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto* log = FindControl<QPlainTextEdit>(*dialog, IdStatusLog);

        for (round = 0; round < rounds && !QTest::currentTestFailed(); ++round) {
            FindControl<QPushButton>(*dialog, IdStart)->click();
            QTRY_COMPARE_WITH_TIMEOUT(dialog->Job().routineState.load(), RoutineRunning, Patience);
            QVERIFY(ClickAt(IconCentre(), 1, 2));
            WaitUntilShown();

            QVERIFY(XdoTool({"windowminimize", "--sync", QString::number(dialog->winId())}));
            OpenFromTheMenu(round % 4 == 0);
            // A failure in a helper returns only from the helper; the checks below would then
            // not wait (QTRY gives up at once after a failure) and tell of a routine that did
            // not stop.
            if (QTest::currentTestFailed()) {
                return;
            }
            QVERIFY(XdoTool({"mousemove", "1", "1"}));

            messages.answers = {MessageAnswer::Yes};
            FindControl<QPushButton>(*dialog, IdStop)->click();
            QTRY_COMPARE_WITH_TIMEOUT(dialog->Job().routineState.load(), RoutineIdle, Patience);
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->Run().WorkerRunning(), Patience);
            QVERIFY2(messages.answers.empty() && messages.shown.back() ==
                                                     "Are you sure you want to stop the export "
                                                     "routine?",
                     messages.shown.back().c_str());
            if (round % 25 == 0) {
                qInfo("round %d, capture frame %d, %d log lines", round, frame,
                      log->document()->blockCount());
            }
        }
        finished = true;
        // The routine looked at the capture meanwhile: updates were detected.
        QVERIFY(log->toPlainText().contains("Update of screen capture file detected"));
        // A Stop ends the update under way, and a round lasts about as long as one: one more
        // run, left alone, shows that the routine still exports after all the rounds.
        FindControl<QPushButton>(*dialog, IdStart)->click();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder.filePath("screen.gif")) &&
                                     QFile::exists(folder.filePath("animation.gif")),
                                 Patience);
    }

    void cleanupTestCase() {
        host.stop();
        if (dialog && !finished) {
            qInfo(
                "round %d, run state %d, the log's end:\n%s", round,
                dialog->Job().routineState.load(),
                qPrintable(
                    FindControl<QPlainTextEdit>(*dialog, IdStatusLog)->toPlainText().right(2000)));
        }
        if (dialog && dialog->Run().WorkerRunning()) {
            dialog->Job().routineState = RoutineStopRequested;
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->Run().WorkerRunning(), Patience);
        }
        dialog.reset();
    }
};

QTEST_MAIN(MainDlgStressXTest)
#include "MainDlgStressXTest.moc"
