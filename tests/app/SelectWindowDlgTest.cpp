// The window selection's outcomes, driven as a user would drive the modal dialog.
#include "SelectWindowDlg.h"

#include "SystemSession.h"

#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// A dialog over three windows, two of them with the same title.
void FillThreeWindows(CSelectWindowDlg& dialog) {
    // Title i belongs to handle i. With one title there twice, a line can be told only by its
    // index, not by its text.
    dialog.titles = {"Zeta editor", "Alpha terminal", "Zeta editor"};
    dialog.handles[0] = 0x1000001;
    dialog.handles[1] = 0x1000002;
    dialog.handles[2] = 0x1000003;
}

// Runs the dialog modally; `act` runs once it is shown and must end it.
int RunWith(CSelectWindowDlg& dialog, const std::function<void(CSelectWindowDlg&)>& act) {
    // DoModal blocks until the dialog ends, so the work is queued first and runs inside the
    // dialog's own event loop.
    QTimer::singleShot(0, &dialog, [&dialog, act] {
        // Whatever fails in `act`, the dialog must end.
        const auto end = qScopeGuard([&dialog] {
            // A failed check returns early and may leave the dialog open, so it is closed here
            // with -1, which is neither Accepted nor Rejected. A dialog that act already ended
            // keeps its own result.
            if (dialog.isVisible()) {
                dialog.done(-1);
            }
        });
        QTRY_VERIFY(dialog.isVisible());
        act(dialog);
    });
    return dialog.DoModal();
}

// Finds a button by its object name, which is its id in decimal; null where there is none.
QPushButton* Button(CSelectWindowDlg& dialog, int id) {
    return dialog.findChild<QPushButton*>(QString::number(id));
}

void DoubleClickAt(CSelectWindowDlg& dialog, QPoint point) {
    // The list takes its mouse events on its viewport, so that is the target and the point is in
    // its coordinates. The single click comes first, as in a real double-click.
    QWidget* viewport = dialog.windowListCtrl->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
}

} // namespace

class SelectWindowDlgTest : public QObject {
    Q_OBJECT

private slots:
    void listsEveryTitleInOrderAndPreselects() {
        SystemSession session;
        CSelectWindowDlg dialog(session);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Select window"));
        FillThreeWindows(dialog);
        dialog.selectedIndex = 2;
        QStringList shown;
        // -2 stays if the dialog was never looked at; -1 means it was and no line was selected.
        int selectedRow = -2;
        RunWith(dialog, [&](CSelectWindowDlg& d) {
            for (int i = 0; i < d.windowListCtrl->count(); ++i) {
                shown << d.windowListCtrl->item(i)->text();
            }
            const auto selected = d.windowListCtrl->selectedItems();
            selectedRow = selected.isEmpty() ? -1 : d.windowListCtrl->row(selected.first());
            d.reject();
        });
        QCOMPARE(shown, (QStringList{"Zeta editor", "Alpha terminal", "Zeta editor"}));
        QCOMPARE(selectedRow, 2);
    }

    void outcomes_data() {
        QTest::addColumn<int>("preselected");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expectedResult");
        QTest::addColumn<int>("expectedIndex");
        const int ok = QDialog::Accepted;
        const int cancel = QDialog::Rejected;
        QTest::newRow("Cancel keeps the entry value") << 1 << "cancel" << cancel << 1;
        QTest::newRow("Escape keeps the entry value") << 1 << "escape" << cancel << 1;
        QTest::newRow("OK with the pre-selection") << 1 << "ok" << ok << 1;
        QTest::newRow("OK without a line") << -1 << "ok" << ok << -1;
        QTest::newRow("Enter is OK") << 2 << "enter" << ok << 2;
        QTest::newRow("a click selects, OK takes it") << -1 << "click line 0, ok" << ok << 0;
        QTest::newRow("a double-click on a line") << -1 << "double-click line 1" << ok << 1;
        QTest::newRow("a double-click below the lines, none selected")
            << -1 << "double-click below" << ok << -1;
        QTest::newRow("a double-click below the lines keeps the selection")
            << 2 << "double-click below" << ok << 2;
        QTest::newRow("a click alone does not end the dialog")
            << -1 << "click line 0, cancel" << cancel << -1;
    }

    void outcomes() {
        QFETCH(int, preselected);
        QFETCH(QString, action);
        QFETCH(int, expectedResult);
        QFETCH(int, expectedIndex);
        SystemSession session;
        CSelectWindowDlg dialog(session);
        FillThreeWindows(dialog);
        dialog.selectedIndex = preselected;
        const int result = RunWith(dialog, [action](CSelectWindowDlg& d) {
            QListWidget* list = d.windowListCtrl;
            const auto lineCentre = [list](int row) {
                return list->visualItemRect(list->item(row)).center();
            };
            if (action.startsWith("click line 0")) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, lineCentre(0));
                QVERIFY(d.isVisible());
            }
            if (action.endsWith("ok")) {
                Button(d, IdOk)->click();
            } else if (action.endsWith("cancel")) {
                Button(d, IdCancel)->click();
            } else if (action == "escape") {
                QTest::keyClick(&d, Qt::Key_Escape);
            } else if (action == "enter") {
                // Sent to the list, not to the OK button: Enter has to work from there too.
                QTest::keyClick(list, Qt::Key_Return);
            } else if (action == "double-click line 1") {
                DoubleClickAt(d, lineCentre(1));
            } else if (action == "double-click below") {
                // Three pixels above the lower edge of the list, which is clear of the three lines
                // as long as they do not fill it.
                DoubleClickAt(d, QPoint(10, list->viewport()->height() - 3));
            }
        });
        QCOMPARE(result, expectedResult);
        QCOMPARE(dialog.selectedIndex, expectedIndex);
    }
};

QTEST_MAIN(SelectWindowDlgTest)
#include "SelectWindowDlgTest.moc"
