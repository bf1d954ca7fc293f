// The icon's menu and its answers to mouse messages, on a platform without a notification
// area (the offscreen platform has none).
#include "IconColours.h"
#include "Icons.h"
#include "Menus.h"
#include "TrayOwner.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSet>
#include <QtTest>

namespace {

QMenu* OpenPopupMenu() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

} // namespace

class TrayIconTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        if (QMenu* popup = OpenPopupMenu()) {
            popup->close();
        }
    }

    void withoutNotificationAreaNothingIsAddedButTheMenuStillWorks() {
        TrayOwner owner;
        QCOMPARE(owner.trayIcon.AddIcon(&owner, IconIdle, TrayTip, TrayIconId), 0);
        QVERIFY(owner.trayIcon.AttachMenu(MenuTray));
        owner.trayIcon.HandleNotify(TrayIconId, MouseLeftButtonDoubleClick);
        QCOMPARE(owner.commands, std::vector<int>{CommandTrayOpen});
        QVERIFY(owner.trayIcon.RemoveIcon());
    }

    // The owner sets the items before the menu shows (here: Stop in place of Start, Publish
    // now disabled); "Open" is the default item.
    void rightButtonShowsTheMenuAsItsOwnerSetsIt() {
        TrayOwner owner;
        owner.trayIcon.AddIcon(&owner, IconApplication, TrayTip, TrayIconId);
        owner.trayIcon.AttachMenu(MenuTray);
        int updates = 0;
        owner.trayIcon.OnMenuShowing([&] {
            ++updates;
            owner.trayIcon.SetMenuItem(CommandTrayStart, false, true);
            owner.trayIcon.SetMenuItem(CommandTrayPublishNow, true, false);
        });
        owner.trayIcon.HandleNotify(TrayIconId, MouseRightButtonDown);
        QMenu* popup = OpenPopupMenu();
        QVERIFY(popup != nullptr);
        QVERIFY(updates >= 1);
        QStringList shown;
        QStringList enabled;
        for (const QAction* item : popup->actions()) {
            if (item->isVisible()) {
                shown << item->text();
            }
            if (item->isVisible() && item->isEnabled()) {
                enabled << item->text();
            }
        }
        // Every item of the menu but the one the owner hid, and but the one it disabled.
        QStringList expectedShown;
        for (const MenuItemResource& item : FindMenuResource(MenuTray)->items) {
            if (item.command != CommandTrayStart) {
                expectedShown << QString::fromUtf8(item.text);
            }
        }
        QStringList expectedEnabled = expectedShown;
        expectedEnabled.removeOne(QStringLiteral("Publish now"));
        QVERIFY(expectedShown.contains(QStringLiteral("Stop")));
        QCOMPARE(shown, expectedShown);
        QCOMPARE(enabled, expectedEnabled);
        QCOMPARE(popup->defaultAction()->text(), QStringLiteral("Open"));
        QVERIFY(owner.commands.empty());

        popup->actions().back()->trigger();
        popup->close();
        // The choice is posted: the owner sees it once the event loop runs.
        QVERIFY(owner.commands.empty());
        QTRY_COMPARE(owner.commands, std::vector<int>{CommandTrayExit});
    }

    void ignoresOtherIdentifiersOtherMessagesAndAMissingMenu() {
        TrayOwner owner;
        owner.trayIcon.AddIcon(&owner, IconApplication, TrayTip, TrayIconId);
        owner.trayIcon.HandleNotify(TrayIconId, MouseLeftButtonDoubleClick);
        owner.trayIcon.HandleNotify(TrayIconId, MouseRightButtonDown);
        QVERIFY(OpenPopupMenu() == nullptr);

        owner.trayIcon.AttachMenu(MenuTray);
        owner.trayIcon.HandleNotify(TrayIconId + 1, MouseLeftButtonDoubleClick);
        owner.trayIcon.HandleNotify(TrayIconId + 1, MouseRightButtonDown);
        owner.trayIcon.HandleNotify(TrayIconId, 0x201); // left button down
        QVERIFY(OpenPopupMenu() == nullptr);
        QCoreApplication::processEvents();
        QVERIFY(owner.commands.empty());
    }

    void removeIconReportsWhetherAMenuWasDestroyed() {
        SystemSession session;
        CTrayIcon icon(session);
        QVERIFY(!icon.AttachMenu(999));
        QVERIFY(!icon.RemoveIcon());
        QVERIFY(icon.AttachMenu(MenuTray));
        QVERIFY(icon.RemoveIcon());
        QVERIFY(!icon.RemoveIcon());
    }

    void iconsComeInBothSizesWithSixteenColoursTheIdleOneCrossedOut() {
        for (const int id : {IconApplication, IconIdle, IconWarning}) {
            const QIcon icon = LoadIconResource(id);
            QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(32, 32), QSize(16, 16)}));
            for (const int size : {32, 16}) {
                const QImage image = icon.pixmap(size).toImage();
                QCOMPARE(image.size(), QSize(size, size));
                QSet<QRgb> colours;
                for (int y = 0; y < size; ++y) {
                    for (int x = 0; x < size; ++x) {
                        colours.insert(image.pixel(x, y));
                    }
                }
                QVERIFY(colours.size() <= 16);
                const IconColours seen = CountIconColours(image);
                QVERIFY(seen.cyan > 0);
                QVERIFY(seen.yellow > 0);
                QCOMPARE(seen.red > 0, id == IconIdle);
            }
        }
        QVERIFY(LoadIconResource(1).isNull());
    }

    void warningIconIsTheProgramsPictureWithAMarkInTheLowerRightCorner() {
        for (const int size : {32, 16}) {
            const QImage picture = LoadIconResource(IconApplication).pixmap(size).toImage();
            const QImage warning = LoadIconResource(IconWarning).pixmap(size).toImage();
            int marked = 0;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    if (picture.pixel(x, y) != warning.pixel(x, y)) {
                        QVERIFY2(x >= size / 3 && y >= size / 4, "the mark leaves its corner");
                        ++marked;
                    }
                }
            }
            QVERIFY(marked >= size * size / 8);
            QVERIFY(CountIconColours(warning).yellow >
                    CountIconColours(picture).yellow + marked / 3);
        }
    }
};

QTEST_MAIN(TrayIconTest)
#include "TrayIconTest.moc"
