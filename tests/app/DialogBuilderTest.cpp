// The main dialog as the builder makes it from its template: every control with its id, kind,
// text, tab order and position, the labels and group boxes, and no text cut off.
#include "DialogBuilder.h"

#include "ControlIds.h"
#include "DialogTemplate.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QtTest>

namespace {

struct ExpectedControl {
    int id;
    const char* kind;
    const char* text;
    int x, y, width, height;
};

// The controls of the main dialog in tab order.
const ExpectedControl mainControls[] = {
    {IdCaptureFile, "QLineEdit", "", 69, 12, 126, 12},
    {IdAutoStart, "QCheckBox", "Automatically start export at startup", 5, 38, 125, 10},
    {IdCaptureEnabled, "QCheckBox", "Enable screen capture", 203, 12, 87, 10},
    {IdCaptureInterval, "QLineEdit", "", 233, 25, 20, 12},
    {IdActivateWindow, "QCheckBox", "Activate window before capture", 204, 38, 116, 10},
    {IdBeep, "QCheckBox", "Beep 3 seconds before capture", 204, 50, 115, 10},
    {IdImageFile, "QLineEdit", "", 10, 83, 100, 12},
    {IdImageDepth, "QComboBox", "", 54, 97, 60, 12},
    {IdImageComment, "QLineEdit", "", 10, 119, 100, 12},
    {IdAnimationFile, "QLineEdit", "", 128, 83, 98, 12},
    {IdAnimationDepth, "QComboBox", "", 170, 97, 60, 12},
    {IdAnimationComment, "QLineEdit", "", 128, 119, 98, 12},
    {IdRate, "QLineEdit", "", 296, 76, 24, 12},
    {IdSpan, "QLineEdit", "", 296, 89, 24, 12},
    {IdFrameDelay, "QLineEdit", "", 296, 102, 24, 12},
    {IdSkipMinutes, "QLineEdit", "", 296, 115, 24, 12},
    {IdChangedPartOnly, "QCheckBox", "Store only the changed part of each frame", 128, 134, 150,
     10},
    {IdRemoteLocation, "QLineEdit", "", 64, 156, 170, 12},
    {IdFtpLogin, "QLineEdit", "", 64, 169, 44, 12},
    {IdFtpPassword, "QLineEdit", "", 64, 183, 44, 12},
    {IdUploadList, "QPlainTextEdit", "", 64, 196, 170, 21},
    {IdViaTempFile, "QCheckBox", "Upload files using a temporary file (vltemp.tmp)", 64, 220, 163,
     10},
    {IdDisconnect, "QCheckBox", "Disconnect after transmission", 122, 177, 108, 10},
    {IdActiveMode, "QRadioButton", "Active mode", 251, 165, 55, 10},
    {IdPassiveMode, "QRadioButton", "Passive mode", 251, 176, 60, 10},
    {IdPublishWebPage, "QCheckBox", "Publish a web page", 240, 192, 80, 10},
    {IdPublicAddress, "QLineEdit", "", 240, 213, 66, 12},
    {IdPublicAddressMenu, "QPushButton", "\u25BE", 308, 213, 14, 12},
    {IdStatusLog, "QPlainTextEdit", "", 8, 247, 314, 46},
    {4, "QPushButton", "Start", 344, 10, 50, 14},
    {3, "QPushButton", "Stop", 345, 40, 50, 14},
    {1, "QPushButton", "Exit", 345, 70, 50, 14},
    // Below Exit, spaced and sized as Stop and Exit.
    {IdTest, "QPushButton", "Test", 345, 100, 50, 14},
};

struct ExpectedLabel {
    const char* text;
    int x, y;
};

const ExpectedLabel mainLabels[] = {
    {"Screen capture file:", 5, 14},  {"Interval:", 204, 27},        {"min", 255, 27},
    {"Export name:", 10, 74},         {"Export name:", 128, 74},     {"Color depth:", 10, 99},
    {"Color depth:", 128, 99},        {"Comment:", 10, 110},         {"Comment:", 128, 110},
    {"Rate (min/s):", 254, 77},       {"Span (min):", 259, 90},      {"Pause (1/100 s):", 242, 104},
    {"Skip frames (min):", 238, 117}, {"Remote location:", 10, 159}, {"Login:", 10, 171},
    {"Password:", 10, 184},           {"Upload files:", 10, 197},    {"Public address:", 240, 204},
};

const ExpectedControl mainGroupBoxes[] = {
    {0, "QGroupBox", "Screen capture", 198, 1, 127, 61},
    {0, "QGroupBox", "Image", 4, 63, 114, 84},
    {0, "QGroupBox", "Animation", 122, 63, 204, 84},
    {0, "QGroupBox", "FTP options", 4, 150, 322, 85},
    {0, "QGroupBox", "FTP mode", 248, 156, 69, 33},
    {0, "QGroupBox", "Status", 4, 237, 322, 62},
};

// Pixels of a dialog-unit rectangle: a horizontal unit is a quarter of the average width of
// the letters, a vertical unit an eighth of the font's height.
QRect Pixels(const QWidget& dialog, int x, int y, int width, int height) {
    const QFontMetrics metrics(dialog.font());
    const double average =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
    const int unitWidth = static_cast<int>(average + 0.5);
    const auto px = [&](int units) { return static_cast<int>(units * unitWidth / 4.0 + 0.5); };
    const auto py = [&](int units) {
        return static_cast<int>(units * metrics.height() / 8.0 + 0.5);
    };
    return QRect(QPoint(px(x), py(y)), QPoint(px(x + width) - 1, py(y + height) - 1));
}

QString TextOf(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    return {};
}

} // namespace

class DialogBuilderTest : public QObject {
    Q_OBJECT

private slots:
    void convertsDialogUnitsEdgeByEdge_data() {
        QTest::addColumn<int>("averageWidth");
        QTest::addColumn<int>("height");
        QTest::addColumn<QRect>("units");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("6x13") << 6 << 13 << QRect(69, 12, 126, 12) << QRect(104, 20, 189, 19);
        QTest::newRow("7x15") << 7 << 15 << QRect(5, 38, 125, 10) << QRect(9, 71, 219, 19);
        // Two controls that touch in units touch on screen, whatever the rounding.
        QTest::newRow("left part") << 7 << 15 << QRect(1, 1, 1, 1) << QRect(2, 2, 2, 2);
        QTest::newRow("right part") << 7 << 15 << QRect(2, 2, 1, 1) << QRect(4, 4, 1, 2);
    }

    void convertsDialogUnitsEdgeByEdge() {
        QFETCH(int, averageWidth);
        QFETCH(int, height);
        QFETCH(QRect, units);
        QFETCH(QRect, pixels);
        QCOMPARE(DialogUnitsToPixels(units.x(), units.y(), units.width(), units.height(),
                                     {averageWidth, height}),
                 pixels);
    }

    void mainDialogHasEveryControlInTabOrderAtItsPosition() {
        QDialog dialog;
        BuildDialog(dialog, *FindDialogTemplate(DialogMain));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Vellicor for Korvane"));
        QCOMPARE(dialog.size(), Pixels(dialog, 0, 0, 402, 302).size());
        QVERIFY(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));
        // It can be made larger, never smaller.
        QCOMPARE(dialog.minimumSize(), dialog.size());
        QVERIFY(dialog.maximumWidth() > dialog.width() && dialog.maximumHeight() > dialog.height());

        QWidget* previous = nullptr;
        for (const ExpectedControl& expected : mainControls) {
            QWidget* control = FindControl<QWidget>(dialog, expected.id);
            QVERIFY2(control != nullptr, qPrintable(QString::number(expected.id)));
            QCOMPARE(control->metaObject()->className(), expected.kind);
            QCOMPARE(TextOf(control), QString::fromUtf8(expected.text));
            QCOMPARE(control->geometry(),
                     Pixels(dialog, expected.x, expected.y, expected.width, expected.height));
            if (previous != nullptr) {
                QWidget* next = previous->nextInFocusChain();
                while (next->focusPolicy() == Qt::NoFocus) {
                    next = next->nextInFocusChain();
                }
                QCOMPARE(next, control);
            }
            previous = control;
        }
        QVERIFY(FindControl<QPushButton>(dialog, IdExit)->isDefault());
        QCOMPARE(FindControl<QLineEdit>(dialog, IdFtpPassword)->echoMode(), QLineEdit::Password);
        QVERIFY(
            FindControl<QComboBox>(dialog, IdImageDepth)->property(SortedListProperty).toBool());
        const auto* statusLog = FindControl<QPlainTextEdit>(dialog, IdStatusLog);
        QVERIFY(statusLog->isReadOnly());
        QCOMPARE(statusLog->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(FindControl<QPlainTextEdit>(dialog, IdUploadList)->lineWrapMode(),
                 QPlainTextEdit::WidgetWidth);
        QButtonGroup* mode = FindRadioGroup(dialog, IdActiveMode);
        QVERIFY(mode != nullptr && mode->exclusive());
        QCOMPARE(mode->buttons().size(), 2);
    }

    void mainDialogHasItsLabelsAndGroupBoxes() {
        QDialog dialog;
        BuildDialog(dialog, *FindDialogTemplate(DialogMain));
        const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        for (const ExpectedLabel& expected : mainLabels) {
            const QPoint at = Pixels(dialog, expected.x, expected.y, 0, 0).topLeft();
            const bool found = std::any_of(labels.begin(), labels.end(), [&](QLabel* label) {
                return label->text() == QString::fromUtf8(expected.text) && label->pos() == at;
            });
            QVERIFY2(found, expected.text);
        }
        const QList<QGroupBox*> boxes = dialog.findChildren<QGroupBox*>();
        QCOMPARE(boxes.size(), std::size(mainGroupBoxes));
        for (const ExpectedControl& expected : mainGroupBoxes) {
            const bool found = std::any_of(boxes.begin(), boxes.end(), [&](QGroupBox* box) {
                return box->title() == QString::fromUtf8(expected.text) &&
                       box->geometry() ==
                           Pixels(dialog, expected.x, expected.y, expected.width, expected.height);
            });
            QVERIFY2(found, expected.text);
        }
    }

    // The web page's controls sit inside the FTP options, in room that no other control takes:
    // each overlaps only the group box that holds them.
    void webPageControlsFitTheFtpOptionsBesideTheOthers() {
        QDialog dialog;
        BuildDialog(dialog, *FindDialogTemplate(DialogMain));
        const QGroupBox* ftpOptions = nullptr;
        for (const QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
            ftpOptions = box->title() == QStringLiteral("FTP options") ? box : ftpOptions;
        }
        QVERIFY(ftpOptions != nullptr);
        QList<const QWidget*> added = {FindControl<QWidget>(dialog, IdPublishWebPage),
                                       FindControl<QWidget>(dialog, IdPublicAddress),
                                       FindControl<QWidget>(dialog, IdPublicAddressMenu)};
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("Public address:")) {
                added << label;
            }
        }
        QCOMPARE(added.size(), 4);
        const QRect inside = ftpOptions->contentsRect().translated(ftpOptions->pos());
        for (const QWidget* control : added) {
            QVERIFY2(inside.contains(control->geometry()), control->objectName().toUtf8());
            for (const QWidget* other : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (other != control && other != ftpOptions) {
                    QVERIFY2(!other->geometry().intersects(control->geometry()),
                             qPrintable(control->objectName() + " / " + other->objectName() + " " +
                                        TextOf(other)));
                }
            }
        }
    }

    // Every text of every template fits its control in the font this desktop gives: the
    // room the style leaves for the text holds the text's ink.
    void noTextIsCutOff_data() {
        QTest::addColumn<int>("dialogId");
        QTest::newRow("About") << DialogAbout;
        QTest::newRow("Main") << DialogMain;
        QTest::newRow("Select window") << DialogSelectWindow;
    }

    void noTextIsCutOff() {
        QFETCH(int, dialogId);
        QDialog dialog;
        BuildDialog(dialog, *FindDialogTemplate(dialogId));
        for (QWidget* control : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            QString text;
            int room = control->width();
            if (auto* label = qobject_cast<QLabel*>(control); label && label->pixmap().isNull()) {
                text = label->text();
            } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
                text = box->text();
                room = ContentsWidth(*box, QStyle::SE_CheckBoxContents);
            } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
                text = radio->text();
                room = ContentsWidth(*radio, QStyle::SE_RadioButtonContents);
            } else if (auto* button = qobject_cast<QPushButton*>(control)) {
                text = button->text();
                room = control->width() - 8;
            } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
                text = group->title();
                room = control->width() - 16;
            } else if (auto* list = qobject_cast<QComboBox*>(control)) {
                // The longest colour depth the list shows as its choice.
                text = QStringLiteral("8 (256 colors)");
                QStyleOptionComboBox option;
                option.initFrom(list);
                room = list->style()
                           ->subControlRect(QStyle::CC_ComboBox, &option,
                                            QStyle::SC_ComboBoxEditField, list)
                           .width();
            }
            const int ink = control->fontMetrics().boundingRect(text).right() + 1;
            QVERIFY2(ink <= room,
                     qPrintable(QStringLiteral("%1: %2 > %3").arg(text).arg(ink).arg(room)));
            QVERIFY2(dialog.rect().contains(control->geometry()), qPrintable(text));
        }
    }

private:
    static int ContentsWidth(QAbstractButton& button, QStyle::SubElement contents) {
        QStyleOptionButton option;
        option.initFrom(&button);
        option.text = button.text();
        return button.style()->subElementRect(contents, &option, &button).width();
    }
};

QTEST_MAIN(DialogBuilderTest)
#include "DialogBuilderTest.moc"
