// The main dialog's fields in a real X session (Xvfb, openbox, trayer), driven with real key
// presses and clicks and answered in the program's own message boxes: leaving with changes,
// the colour-depth drop-down lists, and a dialog made larger by the window manager.
#include "ControlIds.h"
#include "DialogBuilder.h"
#include "MainDlgFixture.h"
#include "XSessionProbes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

constexpr int Patience = 30000;
const QString Title = QStringLiteral("Vellicor for Korvane");

// A key pressed and released in `window`, once it has the focus, as a person's keyboard
// sends it.
bool KeyIn(const QWidget& window, const QString& key) {
    return XdoTool({"windowactivate", "--sync", QString::number(window.winId())}) &&
           QTest::qWaitFor([&] { return window.isActiveWindow(); }, Patience) &&
           XdoTool({"key", "--clearmodifiers", key});
}

bool ClickOn(const QWidget& widget) {
    return ClickAt(widget.mapToGlobal(widget.rect().center()), 1);
}

// The box open now, once it is on screen.
QMessageBox* OpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box != nullptr && box->isVisible() && Viewable(*box) ? box : nullptr;
}

// Lines of the log's text that fit in its view.
int VisibleLines(const QPlainTextEdit& log) {
    return log.viewport()->height() / log.fontMetrics().lineSpacing();
}

} // namespace

class MainDlgFieldsXTest : public QObject {
    Q_OBJECT

private:
    MemoryRegistry registry;
    std::unique_ptr<CMainDlg> dialog;
    FakeRoutine routine;
    bool answered = false;

    void Open() {
        dialog = std::make_unique<CMainDlg>(MainDlgServices{registry, routine.Function()});
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), Patience));
        // Where Qt believes it is, as the X server has it: clicks land where they are aimed.
        QTRY_VERIFY_WITH_TIMEOUT(Viewable(*dialog) && XWindowRect(*dialog).topLeft() ==
                                                          dialog->mapToGlobal(QPoint(0, 0)),
                                 Patience);
    }

    template <class W = QWidget> W* Control(int id) const { return FindControl<W>(*dialog, id); }

    // The next box, once it is on screen, answered with `key` (or a click on Discard) after
    // checking that it carries the program's title and asks `text`. A box runs its own event
    // loop: the answer comes from inside it, while the step that opened it still waits.
    void AnswerNextBox(const QString& text, const QString& key) {
        answered = false;
        WhenModal<QMessageBox>([this, text, key](QMessageBox& box) {
            QPointer<QMessageBox> open(&box);
            [&] {
                QTRY_VERIFY_WITH_TIMEOUT(OpenBox() == &box, Patience);
                QCOMPARE(box.windowTitle(), Title);
                QCOMPARE(box.text(), text);
                answered = true;
                if (key == "Discard") {
                    // Clicked where the X server has the box, once the window manager placed it.
                    QTRY_VERIFY_WITH_TIMEOUT(
                        XWindowRect(box).topLeft() == box.mapToGlobal(QPoint(0, 0)), Patience);
                    QVERIFY(ClickOn(*box.button(QMessageBox::Discard)));
                } else {
                    QVERIFY(KeyIn(box, key));
                }
                QTRY_VERIFY_WITH_TIMEOUT(!open || !open->isVisible(), Patience);
            }();
            // A step that failed leaves no box behind to hold the test.
            if (open && open->isVisible()) {
                answered = false;
                open->reject();
            }
        });
    }

    void TypeCaptureFile(const QString& text) {
        QLineEdit* field = Control<QLineEdit>(IdCaptureFile);
        QVERIFY(ClickOn(*field));
        QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), Patience);
        QVERIFY(XdoTool({"key", "--clearmodifiers", "ctrl+a"}));
        QVERIFY(XdoTool({"type", "--delay", "10", text}));
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), text, Patience);
    }

private slots:
    void init() {
        registry.values.clear();
        registry.StoreText("SC", "/tmp/saved.bmp");
        registry.StoreText("IF", "/tmp/saved.gif");
        registry.StoreNumber("SCI", 5);
    }

    void cleanup() {
        CancelPendingSteps();
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        while (QWidget* box = QApplication::activeModalWidget()) {
            box->close();
        }
        dialog.reset();
    }

    void escapeWithoutChangesEndsAtOnce() {
        Open();
        QVERIFY(KeyIn(*dialog, "Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), Patience);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    // Typed, then Escape: the question, answered by Return (Save, the default), by a click on
    // Discard, and by Escape (Cancel).
    void escapeWithChangesAsksToSave_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Save") << "Return" << true << "/tmp/typed.bmp";
        QTest::newRow("Discard") << "Discard" << true << "/tmp/saved.bmp";
        QTest::newRow("Cancel") << "Escape" << false << "/tmp/saved.bmp";
    }

    void escapeWithChangesAsksToSave() {
        QFETCH(QString, key);
        QFETCH(bool, ends);
        QFETCH(QString, stored);
        Open();
        TypeCaptureFile("/tmp/typed.bmp");
        AnswerNextBox("Save the changes to the settings?", key);
        QVERIFY(KeyIn(*dialog, "Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(answered, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->isVisible(), !ends, Patience);
        QCOMPARE(QString::fromStdString(registry.Text("SC")), stored);
        if (!ends) {
            QCOMPARE(Control<QLineEdit>(IdCaptureFile)->text(), QStringLiteral("/tmp/typed.bmp"));
        }
    }

    // A depth chosen with clicks in the opened list is what Exit saves and the next start
    // shows.
    void depthListsTakeAClickedChoice() {
        Open();
        auto* list = Control<QComboBox>(IdAnimationDepth);
        QCOMPARE(list->currentText(), QStringLiteral("auto-detect"));
        QVERIFY(ClickOn(*list));
        QTRY_VERIFY_WITH_TIMEOUT(list->view()->isVisible(), Patience);
        QListView* view = qobject_cast<QListView*>(list->view());
        QVERIFY(view != nullptr);
        // Every depth is in sight at once.
        const auto inSight = [&](int row) {
            const QRect line = view->visualRect(list->model()->index(row, 0));
            return line.isValid() && line.top() >= 0 && line.bottom() < view->viewport()->height();
        };
        QTRY_VERIFY_WITH_TIMEOUT(inSight(0) && inSight(7), Patience);
        const QRect eightColours = view->visualRect(list->model()->index(1, 0));
        QVERIFY(ClickAt(view->viewport()->mapToGlobal(eightColours.center()), 1));
        QTRY_COMPARE_WITH_TIMEOUT(list->currentText(), QStringLiteral("3 (8 colors)"), Patience);

        AnswerNextBox("Are you sure you want to exit the program?", "Return");
        QVERIFY(ClickOn(*Control<QPushButton>(IdExit)));
        QTRY_VERIFY_WITH_TIMEOUT(answered, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), Patience);
        std::int32_t saved = -1;
        QVERIFY(registry.Number("ACD", saved));
        QCOMPARE(saved, 1);
        Open();
        QCOMPARE(Control<QComboBox>(IdAnimationDepth)->currentText(),
                 QStringLiteral("3 (8 colors)"));
        QCOMPARE(Control<QComboBox>(IdImageDepth)->currentText(), QStringLiteral("auto-detect"));
    }

    // Made larger through the window manager, the dialog shows more of the log; Exit keeps
    // the size for the next start.
    void aLargerDialogShowsMoreOfTheLogAndComesBackSo() {
        Open();
        std::string lines;
        for (int i = 1; i <= 60; ++i) {
            lines += "Line " + std::to_string(i) + " of the status log\r\n";
        }
        dialog->StatusLog().SetText(lines);
        auto* log = Control<QPlainTextEdit>(IdStatusLog);
        const int shownBefore = VisibleLines(*log);
        const QSize before = dialog->size();
        const QSize larger = before + QSize(160, 240);
        QVERIFY(XdoTool({"windowsize", QString::number(dialog->winId()),
                         QString::number(larger.width()), QString::number(larger.height())}));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->size(), larger, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(VisibleLines(*log) > shownBefore + 5, Patience);
        const QSize logSize = log->size();
        const QImage shot =
            QGuiApplication::primaryScreen()
                ->grabWindow(0, dialog->frameGeometry().x(), dialog->frameGeometry().y(),
                             dialog->frameGeometry().width(), dialog->frameGeometry().height())
                .toImage();
        const QString path = qEnvironmentVariable("VELLICOR_SCREENSHOT", "main-dialog-larger.png");
        QVERIFY(shot.save(path));

        AnswerNextBox("Are you sure you want to exit the program?", "Return");
        QVERIFY(ClickOn(*Control<QPushButton>(IdExit)));
        QTRY_VERIFY_WITH_TIMEOUT(answered, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), Patience);
        Open();
        QCOMPARE(dialog->size(), larger);
        QCOMPARE(Control<QPlainTextEdit>(IdStatusLog)->size(), logSize);
    }
};

QTEST_MAIN(MainDlgFieldsXTest)
#include "MainDlgFieldsXTest.moc"
