// The main dialog in a real X session (Xvfb, openbox, trayer): a screenshot of it for a
// person to look at, and its moves into the notification area and back.
#include "ControlIds.h"
#include "DialogBuilder.h"
#include "IconColours.h"
#include "MainDlgFixture.h"
#include "Menus.h"
#include "QtTextControl.h"
#include "SelectWindowDlg.h"
#include "XSessionProbes.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QtTest>

namespace {

QImage Grab(const QRect& rect) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
        .toImage();
}

// Whether the window manager manages `window`, as it does every window shown or minimised,
// and no window that was hidden.
bool Managed(const QWidget& window) {
    QProcess xprop;
    xprop.start(QStringLiteral("/usr/bin/xprop"), {"-root", "_NET_CLIENT_LIST"});
    xprop.waitForFinished(30000);
    const QString clients = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    return clients.contains(QStringLiteral("0x%1").arg(window.winId(), 0, 16));
}

// A key pressed and released in `window`, once it has the focus, as a person's keyboard
// sends it.
bool KeyIn(const QWidget& window, const QString& key) {
    return XdoTool({"windowactivate", "--sync", QString::number(window.winId())}) &&
           QTest::qWaitFor([&] { return window.isActiveWindow(); }, 30000) &&
           XdoTool({"key", "--clearmodifiers", key});
}

// Minimised, as the window manager has it (the ICCCM state of a managed window).
bool Iconic(const QWidget& window) {
    QProcess xprop;
    xprop.start(QStringLiteral("/usr/bin/xprop"),
                {"-id", QString::number(window.winId()), "WM_STATE"});
    xprop.waitForFinished(30000);
    return xprop.readAllStandardOutput().contains("window state: Iconic");
}

// Minimised through the window manager, as its title-bar button does.
bool MinimiseThroughWindowManager(const QWidget& window) {
    return XdoTool({"windowminimize", "--sync", QString::number(window.winId())});
}

template <class Box> Box* OpenBox() {
    auto* box = qobject_cast<Box*>(QApplication::activeModalWidget());
    return box != nullptr && box->isVisible() && !box->isMinimized() ? box : nullptr;
}

// Runs `steps` while a box of kind Box is open (modal boxes run their own event loop, so the
// test goes on from inside it); a box still open afterwards is closed, so that a failed step
// cannot leave the test waiting.
template <class Box> void WhileOpen(std::function<void(Box&)> steps) {
    WhenModal<Box>([steps](Box& box) {
        QPointer<Box> open(&box);
        steps(box);
        if (open && open->isVisible()) {
            open->reject();
        }
    });
}

// Counts the desktop notifications that the icon shows as balloons (no notification service
// runs in the test session).
class BalloonCounter : public QObject {
public:
    BalloonCounter() { qApp->installEventFilter(this); }
    ~BalloonCounter() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show &&
            qstrcmp(watched->metaObject()->className(), "QBalloonTip") == 0) {
            ++shown;
        }
        return false;
    }
};

QString ClockText(std::int64_t time) {
    return QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("HH:mm:ss"));
}

IconColours TrayIconColours() {
    QWidget* icon = TrayIconWindow();
    return icon ? CountIconColours(Grab(QRect(icon->mapToGlobal(QPoint(0, 0)), icon->size())))
                : IconColours{};
}

} // namespace

class MainDlgXTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MemoryRegistry> registry;
    MessageScript messages;
    FakeRoutine routine;
    std::unique_ptr<CMainDlg> dialog;
    QTemporaryDir files;

    void Open(bool waitForExposure = true, bool realBoxes = false) {
        MessageBoxFunction scripted = [this](QWidget&, const std::string& text,
                                             MessageButtons buttons) {
            return messages.Answer(text, buttons);
        };
        dialog = std::make_unique<CMainDlg>(MainDlgServices{
            *registry, routine.Function(), realBoxes ? ApplicationMessageBox : scripted});
        dialog->show();
        QVERIFY(!waitForExposure || QTest::qWaitForWindowExposed(dialog.get()));
    }

    // With `asShown`, the files of the screenshot; otherwise in a folder that exists, as Start
    // asks of folders outside the home.
    void StoreSettings(bool asShown = false) {
        registry->StoreText("SC", asShown ? "/home/korvane/capture/screen.bmp"
                                          : files.filePath("screen.bmp").toStdString());
        registry->StoreText("IF", asShown ? "/var/www/html/screen.gif"
                                          : files.filePath("screen.gif").toStdString());
        registry->StoreText("AF", asShown ? "/var/www/html/animation.gif"
                                          : files.filePath("animation.gif").toStdString());
        registry->StoreText("IC", "Korvane screen");
        registry->StoreText("AC", "Last two hours");
        registry->StoreText("RM", "ftp.example.test/pub/screen");
        registry->StoreText("LG", "korvane");
        registry->StoreNumber("RT", 10);
        registry->StoreNumber("SP", 120);
        registry->StoreNumber("PA", 300);
        registry->StoreNumber("SF", 5);
        registry->StoreNumber("SCI", 5);
        registry->StoreText("FL", "/var/www/html/index.html?");
    }

    // Where the icon sits once the notification area has taken it.
    QPoint TrayIconCentre() {
        QPoint centre;
        [&] {
            QTRY_VERIFY(TrayIconWindow() != nullptr);
            QTRY_VERIFY(!Managed(*dialog));
            QTRY_VERIFY(TrayIconWindow()->mapToGlobal(QPoint(0, 0)) != QPoint(0, 0));
            // Embedded and in its place: the notification area may still move a new icon.
            QTRY_VERIFY(TrayIconWindow() && Viewable(*TrayIconWindow()) &&
                        XWindowRect(*TrayIconWindow()) == ScreenRect(*TrayIconWindow()));
            centre = ScreenRect(*TrayIconWindow()).center();
        }();
        return centre;
    }

    void OpenTrayByDoubleClick() {
        QVERIFY(ClickAt(TrayIconCentre(), 1, 2));
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QTRY_VERIFY(Managed(*dialog));
    }

    // Open from the icon, once the window manager has let go of the hidden window, as it
    // has long before a person clicks.
    void OpenTray() {
        QTRY_VERIFY(!Managed(*dialog));
        dialog->OnTrayOpen();
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QTRY_VERIFY(TrayIconWindow() == nullptr);
    }

private slots:
    void initTestCase() {
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 30000);
    }

    void init() {
        registry = std::make_unique<MemoryRegistry>();
        messages = {};
        routine.runs = 0;
    }

    void cleanup() {
        if (dialog && dialog->Run().Started()) {
            dialog->Job().routineState = RoutineStopRequested;
            QTRY_VERIFY(!dialog->Run().WorkerRunning());
        }
        CancelPendingSteps();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialog.reset();
        QTRY_VERIFY(TrayIconWindow() == nullptr);
    }

    // The dialog as a user sees it, frame included, for a person to look at.
    void screenshot() {
        StoreSettings(true);
        registry->StoreText("ISC", "TRUE");
        Open();
        dialog->StatusLog().SetText(
            "----- Update of screen capture file detected: 22.12.2026 11:20:05\r\n"
            "Counting colors... 87 colors.\r\nWaiting for update of screen capture file...");
        FindControl<QLineEdit>(*dialog, IdFtpPassword)->setText("secret");
        // Framed by the window manager and moved into the screen, however loaded the machine.
        QTRY_VERIFY(dialog->frameGeometry().size() != dialog->size() &&
                    dialog->screen()->geometry().contains(dialog->frameGeometry()));
        QTest::qWait(500);
        const QImage shot = Grab(dialog->frameGeometry());
        const QString path = qEnvironmentVariable("VELLICOR_SCREENSHOT", "main-dialog.png");
        QVERIFY(shot.save(path));
        QVERIFY(shot.width() >= dialog->width() && shot.height() >= dialog->height());
        // Centred on the screen, as near as the frame Qt expects before the window manager
        // has drawn one.
        const QPoint offCentre =
            dialog->frameGeometry().center() - dialog->screen()->availableGeometry().center();
        QVERIFY2(std::abs(offCentre.x()) < 64 && std::abs(offCentre.y()) < 64,
                 qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
        // Every control is painted inside the window.
        for (QWidget* control : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            QVERIFY(dialog->rect().contains(control->geometry()));
            QVERIFY(control->isVisible());
        }
    }

    void minimisingWhileIdleShowsTheCrossedOutIcon() {
        Open();
        dialog->showMinimized();
        QTRY_VERIFY(!dialog->isVisible());
        QTRY_VERIFY(TrayIconWindow() != nullptr);
        QTRY_VERIFY(TrayIconColours().red > 0);
        QTRY_VERIFY(!Managed(*dialog));
        // Open, as from the icon's menu.
        QCoreApplication::postEvent(dialog.get(), new CommandEvent(CommandTrayOpen));
        QTRY_VERIFY(dialog->isVisible());
        QTRY_VERIFY(!dialog->isMinimized());
        QTRY_VERIFY(Managed(*dialog));
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QTRY_VERIFY(TrayIconWindow() == nullptr);
        // The next minimise puts the icon up again.
        dialog->showMinimized();
        QTRY_VERIFY(!dialog->isVisible());
        QTRY_VERIFY(TrayIconWindow() != nullptr);
        OpenTray();
    }

    void startHidesTheDialogBehindThePlainIcon() {
        StoreSettings();
        Open();
        FindControl<QPushButton>(*dialog, IdStart)->click();
        QTRY_COMPARE(dialog->Job().routineState.load(), RoutineRunning);
        QTRY_VERIFY(!dialog->isVisible());
        QTRY_VERIFY(TrayIconColours().cyan > 0);
        QCOMPARE(TrayIconColours().red, 0);
        // Exit from the icon's menu asks the question of a busy routine; No leaves all as is.
        QCoreApplication::postEvent(dialog.get(), new CommandEvent(CommandTrayExit));
        QTRY_COMPARE(messages.shown.size(), std::size_t{1});
        QVERIFY(messages.shown[0].starts_with("The export routine is still busy."));
        QVERIFY(!dialog->isVisible());
        QVERIFY(TrayIconWindow() != nullptr);
        OpenTray();
    }

    // Updates that fail while the dialog sits behind the icon: the tip counts them, the warning
    // picture shows, the third one notifies; a success puts the picture back and notifies.
    void failedUpdatesShowOnTheIconAndNotifyOncePerSeries() {
        StoreSettings();
        // The notice of the first hide has been shown before.
        registry->StoreText("TN", "TRUE");
        Open();
        BalloonCounter balloons;
        FindControl<QPushButton>(*dialog, IdStart)->click();
        QTRY_COMPARE(dialog->Job().routineState.load(), RoutineRunning);
        QTRY_VERIFY(!dialog->isVisible());
        QTRY_VERIFY(TrayIconWindow() != nullptr);
        QTRY_COMPARE(TrayIconWindow()->toolTip(),
                     QStringLiteral("Vellicor for Korvane - waiting for the first update"));
        QTRY_VERIFY(TrayIconColours().yellow > 0);
        const int plainYellow = TrayIconColours().yellow;

        const std::int64_t first = QDateTime::currentSecsSinceEpoch();
        for (int i = 0; i < 4; ++i) {
            dialog->Job().updateOutcomes->UpdateFailed(first + i);
        }
        QTRY_COMPARE(TrayIconWindow()->toolTip(),
                     "Vellicor for Korvane - 4 updates failed since " + ClockText(first));
        QTRY_VERIFY(TrayIconColours().yellow > 2 * plainYellow);
        QTRY_COMPARE(balloons.shown, 1);

        dialog->Job().updateOutcomes->UpdateSucceeded(first + 4);
        QTRY_COMPARE(TrayIconWindow()->toolTip(),
                     "Vellicor for Korvane - last published " + ClockText(first + 4));
        QTRY_COMPARE(TrayIconColours().yellow, plainYellow);
        QTRY_COMPARE(balloons.shown, 2);
        QTest::qWait(1000);
        QCOMPARE(balloons.shown, 2);
        OpenTray();
    }

    // The window chosen at one Start is the line selected when the next Start asks again.
    void theChosenWindowIsPreselectedAtTheNextStart() {
        StoreSettings();
        registry->StoreText("ISC", "TRUE");
        registry->StoreText("SW", "TRUE");
        QWidget target;
        target.setWindowTitle(QStringLiteral("Vellicor test window to capture"));
        target.resize(200, 100);
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        Open();
        const QString targetTitle = target.windowTitle();
        int chosenLine = -1;
        WindowHandle chosenWindow = 0;
        WhenModal<CSelectWindowDlg>([&](CSelectWindowDlg& selection) {
            QCOMPARE(selection.selectedIndex, -1);
            const QList<QListWidgetItem*> lines =
                selection.windowListCtrl->findItems(targetTitle, Qt::MatchExactly);
            QVERIFY(!lines.isEmpty());
            chosenLine = selection.windowListCtrl->row(lines.front());
            chosenWindow = selection.handles[std::size_t(chosenLine)];
            selection.windowListCtrl->setCurrentRow(chosenLine);
            FindControl<QPushButton>(selection, IdOk)->click();
        });
        FindControl<QPushButton>(*dialog, IdStart)->click();
        QVERIFY(chosenLine >= 0);
        QTRY_COMPARE(dialog->Job().routineState.load(), RoutineRunning);
        QCOMPARE(dialog->Job().targetWindow, chosenWindow);
        QCOMPARE(dialog->Job().activateBeforeCapture, 1);

        OpenTray();
        messages.answers = {MessageAnswer::Yes};
        dialog->OnStop();
        QTRY_COMPARE(dialog->Job().routineState.load(), RoutineIdle);
        QString preselected;
        WhenModal<CSelectWindowDlg>([&](CSelectWindowDlg& selection) {
            if (selection.selectedIndex >= 0) {
                preselected =
                    QString::fromStdString(selection.titles[std::size_t(selection.selectedIndex)]);
            }
            FindControl<QPushButton>(selection, IdCancel)->click();
        });
        FindControl<QPushButton>(*dialog, IdStart)->click();
        QCOMPARE(preselected, targetTitle);
        QCOMPARE(dialog->Job().routineState.load(), RoutineIdle);
    }

    // Minimising the dialog while a box waits for an answer is not done: the dialog and the
    // box stay on screen, since the box holds every other window, the icon included.
    void minimisingUnderAnOpenBoxIsNotDone_data() {
        QTest::addColumn<bool>("aboutBox");
        QTest::newRow("the running routine's exit question") << false;
        QTest::newRow("the About box") << true;
    }

    void minimisingUnderAnOpenBoxIsNotDone() {
        QFETCH(bool, aboutBox);
        StoreSettings();
        Open(true, true);
        FindControl<QPushButton>(*dialog, IdStart)->click();
        QTRY_COMPARE(dialog->Job().routineState.load(), RoutineRunning);
        OpenTrayByDoubleClick();

        bool answered = false;
        WhileOpen<QDialog>([&](QDialog& box) {
            if (!aboutBox) {
                QVERIFY(static_cast<QMessageBox&>(box).text().startsWith(
                    "The export routine is still busy."));
            }
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            // Returns once the window manager has taken the window off the screen.
            QVERIFY(MinimiseThroughWindowManager(*dialog));
            QTRY_VERIFY(Viewable(*dialog) && Viewable(box));
            QTRY_VERIFY(dialog->isVisible() && !dialog->isMinimized());
            QVERIFY(OpenBox<QDialog>() == &box);
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            QVERIFY(TrayIconWindow() == nullptr);
            // Answered as usual: No to the question, Escape closes the About box.
            QVERIFY(KeyIn(box, "Escape"));
            QTRY_VERIFY(!box.isVisible());
            answered = true;
        });
        if (aboutBox) {
            // A right click on an empty spot of the dialog, then its one item.
            WhenPopup<QMenu>([](QMenu& menu) {
                QTRY_VERIFY(!menu.actionGeometry(menu.actions()[0]).isEmpty());
                ClickAt(menu.mapToGlobal(menu.actionGeometry(menu.actions()[0]).center()), 1);
            });
            QTRY_COMPARE(XWindowRect(*dialog).topLeft(), dialog->mapToGlobal(QPoint(0, 0)));
            QVERIFY(ClickAt(
                dialog->mapToGlobal(QPoint(dialog->width() - 20, dialog->height() - 20)), 3));
        } else {
            // Return presses Exit, the default button.
            QVERIFY(KeyIn(*dialog, "Return"));
        }
        QTRY_VERIFY(answered);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->Job().routineState.load(), RoutineRunning);
    }

    // The exit question from the icon's menu, over the hidden dialog: minimised, it comes
    // back; answered No, the icon and its menu work as before.
    void theTrayMenusQuestionCannotBeMinimisedAway() {
        StoreSettings();
        Open(true, true);
        FindControl<QPushButton>(*dialog, IdStart)->click();
        QTRY_COMPARE(dialog->Job().routineState.load(), RoutineRunning);
        const QPoint icon = TrayIconCentre();
        bool answered = false;
        WhileOpen<QMessageBox>([&](QMessageBox& box) {
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            QVERIFY(MinimiseThroughWindowManager(box));
            QTRY_VERIFY(Viewable(box));
            QTRY_VERIFY(OpenBox<QMessageBox>() == &box);
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            QVERIFY(KeyIn(box, "Escape"));
            QTRY_VERIFY(!box.isVisible());
            answered = true;
        });
        QVERIFY(ClickAt(icon, 3));
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* exit = menu->actions().back();
        QTRY_VERIFY(!menu->actionGeometry(exit).isEmpty());
        QVERIFY(ClickAt(menu->mapToGlobal(menu->actionGeometry(exit).center()), 1));
        QTRY_VERIFY(answered);
        QVERIFY(!dialog->isVisible());
        QVERIFY(ClickAt(icon, 1, 2));
        QTRY_VERIFY(dialog->isVisible());
        QTRY_VERIFY(TrayIconWindow() == nullptr);
    }

    void automaticStartLeavesATaskbarButtonThenTheTrayTakesOver() {
        StoreSettings();
        registry->StoreText("AUS", "TRUE");
        Open(false);
        QTRY_COMPARE(dialog->Job().routineState.load(), RoutineRunning);
        // The minimise is over once the window manager has the window minimised and managed:
        // only then could a late report of it still send the dialog into the tray.
        QTRY_VERIFY(Managed(*dialog) && Iconic(*dialog));
        QVERIFY(dialog->isMinimized());
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->Tray().LastMinimise(), TrayState::Minimise::Held);
        QVERIFY(!dialog->Tray().InTray());
        QVERIFY(TrayIconWindow() == nullptr);

        dialog->showNormal();
        QTRY_VERIFY(!dialog->isMinimized());
        dialog->showMinimized();
        QTRY_VERIFY(!dialog->isVisible());
        QTRY_VERIFY(TrayIconWindow() != nullptr);
        OpenTray();
        QCOMPARE(routine.runs.load(), 1);
    }
};

QTEST_MAIN(MainDlgXTest)
#include "MainDlgXTest.moc"
