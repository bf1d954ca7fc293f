// The main dialog in a real X session (Xvfb, openbox, trayer): a screenshot of it for a
// person to look at, and its moves into the notification area and back.
#include "DialogBuilder.h"
#include "IconColours.h"
#include "MainDlgFixture.h"
#include "Menus.h"
#include "QtTextControl.h"
#include "SelectWindowDlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QtTest>

namespace {

QWidget* TrayIconWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0 &&
            widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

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
    xprop.waitForFinished(10000);
    const QString clients = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    return clients.contains(QStringLiteral("0x%1").arg(window.winId(), 0, 16));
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

    void Open(bool waitForExposure = true) {
        dialog = std::make_unique<CMainDlg>(
            MainDlgServices{*registry, routine.Function(),
                            [this](QWidget&, const std::string& text, MessageButtons buttons) {
                                return messages.Answer(text, buttons);
                            }});
        dialog->show();
        QVERIFY(!waitForExposure || QTest::qWaitForWindowExposed(dialog.get()));
    }

    void StoreSettings() {
        registry->StoreText("SC", "/home/korvane/capture/screen.bmp");
        registry->StoreText("IF", "/var/www/html/screen.gif");
        registry->StoreText("AF", "/var/www/html/animation.gif");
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
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    }

    void init() {
        registry = std::make_unique<MemoryRegistry>();
        messages = {};
        routine.runs = 0;
        exportJob.routineState = RoutineIdle;
    }

    void cleanup() {
        if (dialog && dialog->workerThread) {
            exportJob.routineState = RoutineStopRequested;
            QTRY_VERIFY(!dialog->workerThread->running);
        }
        exportJob.routineState = RoutineIdle;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialog.reset();
        QTRY_VERIFY(TrayIconWindow() == nullptr);
    }

    // The dialog as a user sees it, frame included, for a person to look at.
    void screenshot() {
        StoreSettings();
        registry->StoreText("ISC", "TRUE");
        Open();
        dialog->statusLogCtrl->SetText(
            "----- Update of screen capture file detected: 22.12.2026 11:20:05\r\n"
            "Counting colors... 87 colors.\r\nWaiting for update of screen capture file...");
        FindControl<QLineEdit>(*dialog, 1007)->setText("secret");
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
        FindControl<QPushButton>(*dialog, 4)->click();
        QTRY_COMPARE(exportJob.routineState.load(), RoutineRunning);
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
        WhenModal<CSelectWindowDlg>([&](CSelectWindowDlg& selection) {
            QCOMPARE(selection.selectedIndex, -1);
            const QList<QListWidgetItem*> lines =
                selection.windowListCtrl->findItems(targetTitle, Qt::MatchExactly);
            QVERIFY(!lines.isEmpty());
            chosenLine = selection.windowListCtrl->row(lines.front());
            selection.windowListCtrl->setCurrentRow(chosenLine);
            FindControl<QPushButton>(selection, 1)->click();
        });
        FindControl<QPushButton>(*dialog, 4)->click();
        QVERIFY(chosenLine >= 0);
        QTRY_COMPARE(exportJob.routineState.load(), RoutineRunning);
        QCOMPARE(exportJob.targetWindow, windowList.handles[std::size_t(chosenLine)]);
        QCOMPARE(exportJob.activateBeforeCapture, 1);

        OpenTray();
        messages.answers = {MessageAnswer::Yes};
        dialog->OnStop();
        QTRY_COMPARE(exportJob.routineState.load(), RoutineIdle);
        QString preselected;
        WhenModal<CSelectWindowDlg>([&](CSelectWindowDlg& selection) {
            if (selection.selectedIndex >= 0) {
                preselected =
                    QString::fromStdString(selection.titles[std::size_t(selection.selectedIndex)]);
            }
            FindControl<QPushButton>(selection, 2)->click();
        });
        FindControl<QPushButton>(*dialog, 4)->click();
        QCOMPARE(preselected, targetTitle);
        QCOMPARE(exportJob.routineState.load(), RoutineIdle);
    }

    void automaticStartLeavesATaskbarButtonThenTheTrayTakesOver() {
        StoreSettings();
        registry->StoreText("AUS", "TRUE");
        Open(false);
        QTRY_COMPARE(exportJob.routineState.load(), RoutineRunning);
        QTRY_VERIFY(dialog->isMinimized());
        QVERIFY(dialog->isVisible());
        QTest::qWait(200);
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
