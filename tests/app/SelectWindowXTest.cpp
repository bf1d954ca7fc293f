// The window selection on a real X display with a window manager: the listed windows are the
// display's, and selecting a line flashes that window.
#include "SelectWindowDlg.h"
#include "SystemSession.h"
#include "WindowList.h"

#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// How long a window or the window manager may take under load.
constexpr int Patience = 30000;

// A title of 100 characters, the 98th of them two bytes long in UTF-8.
const QString ProbeTitle = QStringLiteral("Vellicor probe ") + QString(82, QChar('p')) +
                           QStringLiteral("\u00e9") + QStringLiteral("xy");

QString NetWmState(WId window) {
    QProcess xprop;
    xprop.start(QStringLiteral("/usr/bin/xprop"),
                {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")});
    xprop.waitForFinished();
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

int IndexOfTitle(const WindowList& windowList, const std::string& title) {
    for (int i = 0; i < windowList.count; ++i) {
        if (windowList.titles[static_cast<std::size_t>(i)] == title) {
            return i;
        }
    }
    return -1;
}

} // namespace

class SelectWindowXTest : public QObject {
    Q_OBJECT

private slots:
    void listsTheWindowByItsCutTitleAndFlashesItWhenSelected() {
        QWidget probe;
        probe.setWindowTitle(ProbeTitle);
        probe.resize(200, 100);
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe, Patience));

        const std::string cutTitle = ProbeTitle.left(98).toStdString();
        SystemSession session;
        WindowList windowList;
        QTRY_VERIFY_WITH_TIMEOUT(
            (windowList = CollectWindows(session), IndexOfTitle(windowList, cutTitle) >= 0),
            Patience);
        const int probeIndex = IndexOfTitle(windowList, cutTitle);
        QCOMPARE(windowList.handles[static_cast<std::size_t>(probeIndex)],
                 static_cast<WindowHandle>(probe.winId()));
        QVERIFY(!NetWmState(probe.winId()).contains("_NET_WM_STATE_DEMANDS_ATTENTION"));

        CSelectWindowDlg dialog(session);
        dialog.titles = windowList.titles;
        dialog.handles = windowList.handles;
        bool flashed = false;
        QTimer::singleShot(0, &dialog, [&] {
            // Whatever fails below, the dialog must end.
            const auto end = qScopeGuard([&] {
                if (dialog.isVisible()) {
                    dialog.reject();
                }
            });
            // The flash is asked for a window that is not the active one.
            QVERIFY(QTest::qWaitForWindowActive(&dialog, Patience));
            QListWidget* list = dialog.windowListCtrl;
            QCOMPARE(list->item(probeIndex)->text(), ProbeTitle.left(98));
            list->scrollToItem(list->item(probeIndex));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(probeIndex)).center());
            QTRY_VERIFY_WITH_TIMEOUT(
                NetWmState(probe.winId()).contains("_NET_WM_STATE_DEMANDS_ATTENTION"), Patience);
            flashed = true;
            dialog.findChild<QPushButton*>(QString::number(IdOk))->click();
        });
        QCOMPARE(dialog.DoModal(), int(QDialog::Accepted));
        QVERIFY(flashed);
        QCOMPARE(dialog.selectedIndex, probeIndex);
    }
};

QTEST_MAIN(SelectWindowXTest)
#include "SelectWindowXTest.moc"
