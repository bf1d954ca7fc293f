// The icon in a real notification area (Xvfb, openbox, trayer), clicked with real X input.
#include "IconColours.h"
#include "Icons.h"
#include "Menus.h"
#include "TrayOwner.h"
#include "XSessionProbes.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QtTest>
#if __has_include(<qpa/qwindowsysteminterface.h>)
#include <qpa/qwindowsysteminterface.h>
#define VELLICOR_HAS_QPA_HEADERS 1
#endif

namespace {

// How long a window or the window manager may take under load.
constexpr int Patience = 30000;

IconColours ColoursOnScreen(const QRect& rect) {
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, rect.x(), rect.y(),
                                                                      rect.width(), rect.height());
    return CountIconColours(shot.toImage());
}

QMenu* OpenPopupMenu() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

} // namespace

class TrayIconXTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 30000);
    }

    void iconShowsThePictureOfTheRunState() {
        TrayOwner owner;
        for (const int id : {IconIdle, IconApplication}) {
            QCOMPARE(owner.trayIcon.AddIcon(&owner, id, TrayTip, TrayIconId), 1);
            QTRY_VERIFY_WITH_TIMEOUT(TrayIconWindow() != nullptr, Patience);
            QWidget* window = TrayIconWindow();
            QTRY_VERIFY_WITH_TIMEOUT(
                window->width() > 8 && window->mapToGlobal(QPoint(0, 0)) != QPoint(0, 0), Patience);
            const QRect rect = ScreenRect(*window);
            QTRY_VERIFY_WITH_TIMEOUT(ColoursOnScreen(rect).cyan > 0, Patience);
            QTRY_VERIFY_WITH_TIMEOUT(ColoursOnScreen(rect).yellow > 0, Patience);
            QCOMPARE(ColoursOnScreen(rect).red > 0, id == IconIdle);

            owner.trayIcon.RemoveIcon();
            QTRY_VERIFY_WITH_TIMEOUT(TrayIconWindow() == nullptr, Patience);
            QTRY_COMPARE_WITH_TIMEOUT(ColoursOnScreen(rect).cyan, 0, Patience);
        }
    }

    void tipAndWarningPictureFollowThePublishing() {
        TrayOwner owner;
        QCOMPARE(owner.trayIcon.AddIcon(&owner, IconApplication, TrayTip, TrayIconId), 1);
        QTRY_VERIFY_WITH_TIMEOUT(TrayIconWindow() != nullptr, Patience);
        QWidget* window = TrayIconWindow();
        QTRY_VERIFY_WITH_TIMEOUT(
            window->width() > 8 && window->mapToGlobal(QPoint(0, 0)) != QPoint(0, 0), Patience);
        const QRect rect = ScreenRect(*window);
        QTRY_VERIFY_WITH_TIMEOUT(ColoursOnScreen(rect).yellow > 0, Patience);
        const int plainYellow = ColoursOnScreen(rect).yellow;

        const QString failing =
            QStringLiteral("Vellicor for Korvane - 3 updates failed since 13:50:02");
        owner.trayIcon.SetTip(failing);
        owner.trayIcon.SetWarningPicture(true);
        QTRY_COMPARE_WITH_TIMEOUT(window->toolTip(), failing, Patience);
        // The warning mark is a yellow triangle over the picture.
        QTRY_VERIFY_WITH_TIMEOUT(ColoursOnScreen(rect).yellow > 2 * plainYellow, Patience);
        QVERIFY(ColoursOnScreen(rect).cyan > 0);

        owner.trayIcon.SetWarningPicture(false);
        QTRY_COMPARE_WITH_TIMEOUT(ColoursOnScreen(rect).yellow, plainYellow, Patience);
        owner.trayIcon.RemoveIcon();
        QTRY_VERIFY_WITH_TIMEOUT(TrayIconWindow() == nullptr, Patience);
    }

    void menuOpenAndExitAndDoubleClickReachTheOwner() {
        TrayOwner owner;
        QCOMPARE(owner.trayIcon.AddIcon(&owner, IconApplication, TrayTip, TrayIconId), 1);
        QVERIFY(owner.trayIcon.AttachMenu(MenuTray));
        QTRY_VERIFY_WITH_TIMEOUT(TrayIconWindow() != nullptr, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(TrayIconWindow()->mapToGlobal(QPoint(0, 0)) != QPoint(0, 0),
                                 Patience);
        const QPoint centre = ScreenRect(*TrayIconWindow()).center();

        for (const int command : {CommandTrayExit, CommandTrayOpen}) {
            owner.commands.clear();
            QVERIFY(ClickAt(centre, 3));
            QTRY_VERIFY_WITH_TIMEOUT(OpenPopupMenu() != nullptr, Patience);
            QMenu* popup = OpenPopupMenu();
            QCOMPARE(popup->defaultAction()->text(), QStringLiteral("Open"));
            QAction* item = nullptr;
            for (QAction* action : popup->actions()) {
                item = action->data().toInt() == command ? action : item;
            }
            QVERIFY(item != nullptr);
            QTRY_VERIFY_WITH_TIMEOUT(!popup->actionGeometry(item).isEmpty(), Patience);
            QVERIFY(ClickAt(popup->mapToGlobal(popup->actionGeometry(item).center()), 1));
            QTRY_COMPARE_WITH_TIMEOUT(owner.commands, std::vector<int>{command}, Patience);
            QTRY_VERIFY_WITH_TIMEOUT(OpenPopupMenu() == nullptr, Patience);
        }

        owner.commands.clear();
        QVERIFY(ClickAt(centre, 1, 2));
        QTRY_COMPARE_WITH_TIMEOUT(owner.commands, std::vector<int>{CommandTrayOpen}, Patience);
        QVERIFY(OpenPopupMenu() == nullptr);
    }

    // As the dialog hides into the notification area: the owner, active a moment ago, hides
    // and the menu opens before the window system's notice that the program lost the focus
    // has come (on a busy machine it comes late). The notice, handed in here as the X11
    // integration hands it in, closes every open menu; the icon's opens again.
    void theMenuOutlastsTheLateNoticeOfTheLostFocus() {
#ifndef VELLICOR_HAS_QPA_HEADERS
        QSKIP("Qt's private headers (qt6-base-private-dev) are not installed");
#else
        TrayOwner owner;
        QCOMPARE(owner.trayIcon.AddIcon(&owner, IconApplication, TrayTip, TrayIconId), 1);
        QVERIFY(owner.trayIcon.AttachMenu(MenuTray));
        owner.show();
        QVERIFY(QTest::qWaitForWindowActive(&owner, Patience));
        owner.hide();
        QCOMPARE(QGuiApplication::focusWindow(), owner.windowHandle());
        owner.trayIcon.HandleNotify(TrayIconId, MouseRightButtonDown);
        QVERIFY(OpenPopupMenu() != nullptr);
        QWindowSystemInterface::handleWindowActivated(nullptr);
        QWindowSystemInterface::flushWindowSystemEvents();

        QTRY_VERIFY_WITH_TIMEOUT(OpenPopupMenu() != nullptr && OpenPopupMenu()->isVisible(),
                                 Patience);
        QMenu* popup = OpenPopupMenu();
        QTRY_VERIFY_WITH_TIMEOUT(!popup->actionGeometry(popup->actions().back()).isEmpty(),
                                 Patience);
        QVERIFY(ClickAt(popup->mapToGlobal(popup->actionGeometry(popup->actions().back()).center()),
                        1));
        QTRY_COMPARE_WITH_TIMEOUT(owner.commands, std::vector<int>{CommandTrayExit}, Patience);
#endif
    }

    // The menu opens at the cursor, inside the screen and off the icon: a second click
    // anywhere on the icon closes it and picks nothing.
    void aSecondClickOnTheIconPicksNoItem() {
        TrayOwner owner;
        QCOMPARE(owner.trayIcon.AddIcon(&owner, IconApplication, TrayTip, TrayIconId), 1);
        QVERIFY(owner.trayIcon.AttachMenu(MenuTray));
        QTRY_VERIFY_WITH_TIMEOUT(TrayIconWindow() != nullptr, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(TrayIconWindow()->mapToGlobal(QPoint(0, 0)) != QPoint(0, 0),
                                 Patience);
        const QRect icon = ScreenRect(*TrayIconWindow());
        const QRect inner = icon.adjusted(2, 2, -2, -2);
        for (const QPoint second : {icon.center(), inner.topLeft(), inner.topRight(),
                                    inner.bottomLeft(), inner.bottomRight()}) {
            QVERIFY(ClickAt(icon.center(), 3));
            QTRY_VERIFY_WITH_TIMEOUT(OpenPopupMenu() != nullptr, Patience);
            QMenu* popup = OpenPopupMenu();
            QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible() && !popup->geometry().isEmpty(), Patience);
            const QRect menu = popup->geometry();
            QVERIFY(popup->screen()->geometry().contains(menu));
            QVERIFY2(!menu.intersects(icon), qPrintable(QStringLiteral("menu %1,%2 %3x%4")
                                                            .arg(menu.x())
                                                            .arg(menu.y())
                                                            .arg(menu.width())
                                                            .arg(menu.height())));
            QVERIFY(menu.left() <= icon.center().x() && icon.center().x() <= menu.right() + 1);

            QVERIFY(ClickAt(second, 1));
            QTRY_VERIFY_WITH_TIMEOUT(OpenPopupMenu() == nullptr, Patience);
            QCOMPARE(owner.commands, std::vector<int>{});
        }
    }
};

QTEST_MAIN(TrayIconXTest)
#include "TrayIconXTest.moc"
