// What a minimise of a plain window leads to, on a desktop without a notification area: the
// decisions of the way into the tray, told apart by what they leave behind.
#include "TrayState.h"

#include "FakeDesktopSession.h"

#include <QApplication>
#include <QDialog>
#include <QSystemTrayIcon>
#include <QtTest>

using Minimise = TrayState::Minimise;

class TrayStateTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> window;
    FakeDesktopSession session;
    std::unique_ptr<TrayState> tray;
    bool hold = false;

    // The window minimised as Qt reports it, `spontaneous` when from the window manager.
    void Minimised(bool spontaneous = false) {
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
        tray->WindowStateChanged(spontaneous);
    }

    void Restored() {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        tray->WindowStateChanged(false);
    }

private slots:
    void init() {
        hold = false;
        window = std::make_unique<QWidget>();
        tray = std::make_unique<TrayState>(
            *window, session, [this] { return hold; }, [] { return true; });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup() {
        tray.reset();
        window.reset();
    }

    void aMinimiseWithoutANotificationAreaStaysOnTheTaskbar() {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        Minimised();
        QCOMPARE(tray->LastMinimise(), Minimise::OnTaskbar);
        QCoreApplication::processEvents();
        QVERIFY(window->isVisible());
        QVERIFY(!tray->InTray());
    }

    void theAutomaticStartsMinimiseIsHeld() {
        hold = true;
        Minimised();
        QCOMPARE(tray->LastMinimise(), Minimise::Held);
    }

    // Only a fresh minimise of a shown window counts: not a second report of the same one,
    // nor one of a hidden window.
    void onlyAFreshMinimiseIsDecided() {
        hold = true;
        Minimised();
        hold = false;
        Minimised();
        QCOMPARE(tray->LastMinimise(), Minimise::Held);
        Restored();
        window->hide();
        Minimised();
        QCOMPARE(tray->LastMinimise(), Minimise::Held);
        window->show();
        Restored();
        Minimised();
        QCOMPARE(tray->LastMinimise(), Minimise::OnTaskbar);
    }

    // The window manager gives the window back minimised before it is on screen: undone.
    void aSpontaneousMinimiseBeforeTheWindowIsOnScreenIsUndone() {
        tray->Shown();
        Minimised(true);
        QCOMPARE(tray->LastMinimise(), Minimise::Restored);
        QTRY_VERIFY(!window->isMinimized());
        tray->WindowStateChanged(false);
        // Once on screen, the same report is the user's.
        QVERIFY(tray->ExposedAfterShow());
        QVERIFY(!tray->ExposedAfterShow());
        Minimised(true);
        QCOMPARE(tray->LastMinimise(), Minimise::OnTaskbar);
    }

    // A box open over the window: both come back, so that it can be answered.
    void aMinimiseUnderAnOpenBoxBringsBothBack() {
        QDialog box(window.get());
        Minimise decided = Minimise::None;
        bool bothBack = false;
        // Inside the box's own event loop; it closes whatever happens, so that a failure
        // cannot leave the test waiting.
        QTimer::singleShot(0, [&] {
            box.showMinimized();
            Minimised();
            decided = tray->LastMinimise();
            bothBack =
                QTest::qWaitFor([&] { return !window->isMinimized() && !box.isMinimized(); }, 30000);
            box.accept();
        });
        box.exec();
        QCOMPARE(decided, Minimise::BoxKeptInView);
        QVERIFY(bothBack);
    }
};

QTEST_MAIN(TrayStateTest)
#include "TrayStateTest.moc"
