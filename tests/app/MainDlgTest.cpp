// The main dialog on the offscreen platform: initialisation from saved settings, the data
// exchange, and the run control with every message answered through the dialog's one
// message function.
#include "AboutDlg.h"
#include "AutostartEntry.h"
#include "ControlIds.h"
#include "DialogBuilder.h"
#include "FakeDesktopSession.h"
#include "FtpTestServer.h"
#include "MainDlgFixture.h"
#include "MemorySecretStore.h"
#include "Menus.h"
#include "QtTextControl.h"
#include "ScopedEnvironment.h"
#include "SelectWindowDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

namespace {

// The question texts are compared whole with what the dialog hands to its message function, so one
// changed word or a moved line break in the dialog fails the tests that expect them.
constexpr const char* IdleExitQuestion = "Are you sure you want to exit the program?";
constexpr const char* RunningExitQuestion =
    "The export routine is still busy. It is recommended that you stop the routine by clicking "
    "the Stop button.\nDo you still want to exit the program?";
constexpr const char* StoppingExitQuestion =
    "The export routine has been told to stop its exporting activities, but hasn't finished "
    "yet. It is recommended that you wait till the routine has finished.\nDo you still want to "
    "exit the program?";
constexpr const char* IntegerMessage = "Please enter an integer.";
constexpr const char* SaveChangesQuestion = "Save the changes to the settings?";

// Controls that Start disables and Stop enables, besides the three capture controls.
const int settingControls[] = {
    IdCaptureFile,  IdImageFile,        IdImageDepth,     IdAnimationFile,  IdAnimationDepth,
    IdImageComment, IdAnimationComment, IdRate,           IdSpan,           IdFrameDelay,
    IdSkipMinutes,  IdCaptureEnabled,   IdRemoteLocation, IdFtpLogin,       IdFtpPassword,
    IdUploadList,   IdDisconnect,       IdStart,          IdChangedPartOnly};
// VerifySettingControls checks these three against a flag of their own: with the dialog idle and
// screen capture off they are disabled while the setting controls are enabled.
const int captureControls[] = {IdCaptureInterval, IdActivateWindow, IdBeep};
// These are expected to follow the same flag as settingControls: disabled by Start, enabled by
// Stop.
const int modeControls[] = {IdActiveMode, IdPassiveMode, IdAutoStart, IdViaTempFile};

using Entries = QMap<int, QString>;

// The kind decides how EnterNewValues fills a field, which value NewValue expects back, and how
// exchangeStopsAtTheFirstFailingField makes the field fail.
enum class Field { Text, Number, Check, Radio };

// One row of the exchange ties a control to the settings member it fills, so that the tests can
// loop over the fields instead of naming them one by one.
struct ExchangeField {
    int id;
    Field kind;
    // The longest text a Text field accepts. The failure test types limit + 1 characters, which is
    // 26 for the password with its limit of 25. The other kinds carry 0 here, and it is not used
    // for them.
    int limit;
    // Reads the member from the dialog's settings as text, so one string comparison serves
    // numbers, switches and texts alike. It shows what the exchange stored, not what the control
    // displays at the moment.
    std::function<std::string(const CMainDlg&)> member;
};

// Switches are kept as integers in the settings and pass through here too, so a checked box reads
// "1", which is the text NewValue gives for it.
std::string Number(std::int32_t value) {
    return std::to_string(value);
}

// The fields of the exchange in its order, with each one's member.
const std::vector<ExchangeField>& ExchangeOrder() {
    // Built once on first use and kept for the whole program, so callers may hold references to
    // its elements. The order of the rows matters: exchangeStopsAtTheFirstFailingField expects new
    // values before the failing row and old ones from that row on, so a new field belongs at the
    // place where the dialog exchanges it.
    static const std::vector<ExchangeField> fields{
        {IdImageFile, Field::Text, 19999, [](const CMainDlg& d) { return d.Settings().imageFile; }},
        {IdFtpLogin, Field::Text, 50, [](const CMainDlg& d) { return d.Settings().ftpLogin; }},
        {IdFtpPassword, Field::Text, 25,
         [](const CMainDlg& d) { return d.Settings().ftpPassword; }},
        {IdRemoteLocation, Field::Text, 19999,
         [](const CMainDlg& d) { return d.Settings().remoteLocation; }},
        {IdCaptureFile, Field::Text, 20000,
         [](const CMainDlg& d) { return d.Settings().captureFile; }},
        {IdSpan, Field::Number, 0, [](const CMainDlg& d) { return Number(d.Settings().span); }},
        {IdImageComment, Field::Text, 255,
         [](const CMainDlg& d) { return d.Settings().imageComment; }},
        {IdAnimationComment, Field::Text, 255,
         [](const CMainDlg& d) { return d.Settings().animationComment; }},
        {IdAnimationFile, Field::Text, 450,
         [](const CMainDlg& d) { return d.Settings().animationFile; }},
        {IdDisconnect, Field::Check, 0,
         [](const CMainDlg& d) { return Number(d.Settings().disconnectAfterTransfer); }},
        {IdRate, Field::Number, 0, [](const CMainDlg& d) { return Number(d.Settings().rate); }},
        {IdFrameDelay, Field::Number, 0,
         [](const CMainDlg& d) { return Number(d.Settings().frameDelay); }},
        {IdSkipMinutes, Field::Number, 0,
         [](const CMainDlg& d) { return Number(d.Settings().skipMinutes); }},
        {IdCaptureEnabled, Field::Check, 0,
         [](const CMainDlg& d) { return Number(d.Settings().captureEnabled); }},
        {IdCaptureInterval, Field::Number, 0,
         [](const CMainDlg& d) { return Number(d.Settings().captureInterval); }},
        {IdActivateWindow, Field::Check, 0,
         [](const CMainDlg& d) { return Number(d.Settings().activateBeforeCapture); }},
        {IdBeep, Field::Check, 0,
         [](const CMainDlg& d) { return Number(d.Settings().beepBeforeCapture); }},
        {IdAutoStart, Field::Check, 0,
         [](const CMainDlg& d) { return Number(d.Settings().autoStart); }},
        {IdActiveMode, Field::Radio, 0,
         [](const CMainDlg& d) { return Number(d.Settings().ftpMode); }},
        {IdViaTempFile, Field::Check, 0,
         [](const CMainDlg& d) { return Number(d.Settings().uploadViaTempFile); }},
        {IdChangedPartOnly, Field::Check, 0,
         [](const CMainDlg& d) { return Number(d.Settings().changedPartOnly); }},
    };
    return fields;
}

// What each field reads after EnterNewValues.
std::string NewValue(const ExchangeField& field) {
    switch (field.kind) {
    case Field::Text:
        // The id makes the text differ from field to field, so a text stored in the wrong member
        // is noticed. With four characters and an integer it stays below 25, the smallest text
        // limit in the list.
        return "new " + std::to_string(field.id);
    case Field::Number:
        // Any integer will do, because the exchange checks the form of a number and not its range.
        // As a capture interval 7 is refused by Start, yet UpdateData accepts it.
        return "7";
    case Field::Check:
    case Field::Radio:
        // For the radio group 1 means the second button: EnterNewValues checks IdPassiveMode, and
        // the member listed under IdActiveMode then holds 1.
        return "1";
    }
    // Every enumerator has returned by now; this only gives the function a result for a value
    // outside the enumeration.
    return {};
}

// Records the override cursor shown while a password is written (-1: none).
struct CursorRecordingStore : MemorySecretStore {
    // Holds one entry for each write, in the order of the writes, so its size also tells how often
    // the store was written.
    std::vector<int> cursorsAtWrite;

    Result WriteSecret(const std::string& account, const std::string& secret) override {
        // Qt returns null when no override cursor is set, so the pointer has to be tested before
        // its shape is read. -1 is used for that case to keep it apart from the real shapes.
        const QCursor* cursor = QApplication::overrideCursor();
        cursorsAtWrite.push_back(cursor != nullptr ? int(cursor->shape()) : -1);
        // The base store still does the write and logs it, so a test can check the account in the
        // log as well as the cursor.
        return MemorySecretStore::WriteSecret(account, secret);
    }
};

} // namespace

// Each test, and each data row of a test, runs between init and cleanup. A test first puts saved
// settings into the registry, then calls Open, and then works the dialog through its controls. The
// messages the dialog would show end up in the script and not on the screen, so a click returns
// with its outcome ready to be checked. Anything the dialog is to find at its start has to be in
// place before Open.
class MainDlgTest : public QObject {
    Q_OBJECT

private:
    // The dialog works on this object by reference. It outlives a single dialog, so a test can
    // call Open twice and see what the first dialog saved. init replaces it only after cleanup has
    // destroyed the dialog that used it.
    std::unique_ptr<MemoryRegistry> registry;
    // Collects the texts in shown and takes its replies from answers, which a test fills just
    // before the step that asks.
    MessageScript messages;
    // Stands in for the export routine. runs counts how often it was started, and holdAfterStop
    // keeps it from finishing after a stop request, so that the state in between can be examined.
    FakeRoutine routine;
    std::unique_ptr<CMainDlg> dialog;
    FakeDesktopSession session;
    // Not owned. A test that needs a store points this at a local one before Open, and cleanup
    // sets it back to null so that the next test starts without one.
    SecretStore* secrets = nullptr;

    // Called a second time, it constructs the new dialog before the assignment destroys the old
    // one, so both exist for a moment over the same registry.
    void Open() {
        dialog = std::make_unique<CMainDlg>(
            MainDlgServices{*registry, routine.Function(),
                            [this](QWidget&, const std::string& text, MessageButtons buttons) {
                                // The reply comes at once from the script, so no modal box opens
                                // and the dialog's code runs straight through the question inside
                                // the click that caused it.
                                return messages.Answer(text, buttons);
                            },
                            secrets, &session});
        // What a refused Start must leave as it is.
        dialog->Job().captureFile = "untouched";
        dialog->show();
        // Showing a window posts further events. Handling them here settles the dialog before the
        // test looks at focus, window state or controls.
        QCoreApplication::processEvents();
    }

    // Stores a set of values that passes Start's checks: rate 10 lies in 1 to 360, span 120 in 1
    // to 1440, pause 300 in 0 to 65535, skip 5 in 0 to 360, and 5 is one of the allowed capture
    // intervals. Screen capture is not stored and so stays off, which is why tests that need it
    // click its check box.
    void StoreValidSettings() {
        registry->StoreText("SC", "/tmp/capture.bmp");
        registry->StoreText("IF", "/tmp/image.gif");
        registry->StoreText("AF", "/tmp/animation.gif");
        registry->StoreNumber("RT", 10);
        registry->StoreNumber("SP", 120);
        registry->StoreNumber("PA", 300);
        registry->StoreNumber("SF", 5);
        registry->StoreNumber("SCI", 5);
    }

    template <class W = QWidget> W* Control(int id) const {
        W* control = FindControl<W>(*dialog, id);
        if (control == nullptr) {
            // Ends the whole test program, since a missing control makes the rest of the test
            // meaningless. Callers can therefore use the result without testing it for null.
            qFatal("no control %d", id);
        }
        return control;
    }

    // Replaces the whole text at once without key events, so a test can enter a text longer than
    // typing would allow and leave it to the exchange to refuse it.
    void Type(int id, const QString& text) { Control<QLineEdit>(id)->setText(text); }
    // setChecked does not emit clicked. Tests that want the dialog to react as it does to the
    // user, such as enabling the capture controls, call click() on the button instead.
    void Check(int id, bool checked) { Control<QAbstractButton>(id)->setChecked(checked); }
    // Qt also reports a control as disabled when one of its parents is, so this gives the state
    // the user meets.
    bool Enabled(int id) const { return Control(id)->isEnabled(); }
    // A colour-depth list as the settings store and Start see it.
    ListBoxControl DepthList(int id) const {
        ListBoxControl list;
        // The wrapper is returned by value but stays attached to the dialog's combo box, so
        // SetCurSel on the temporary changes the selection in the dialog itself.
        list.Attach(*Control<QComboBox>(id));
        return list;
    }

    // Gives each field of the exchange the value that NewValue names for it. It changes only the
    // controls; the settings members follow when the test calls UpdateData(true).
    void EnterNewValues() {
        for (const ExchangeField& field : ExchangeOrder()) {
            if (field.kind == Field::Text || field.kind == Field::Number) {
                Type(field.id, QString::fromStdString(NewValue(field)));
            } else if (field.kind == Field::Check) {
                Check(field.id, true);
            } else {
                // The exchange lists the group under IdActiveMode, but checking that button would
                // give 0. Checking the other one gives the 1 that NewValue expects.
                Check(IdPassiveMode, true);
            }
        }
    }

    // Every setting control enabled or disabled, as Start and Stop leave them.
    void VerifySettingControls(bool enabled, bool captureEnabled) {
        // A failed QVERIFY leaves only this helper: the failure is recorded, but the calling test
        // goes on with its next line. The id serves as the message because the loop would
        // otherwise not tell which control was wrong.
        for (int id : settingControls) {
            QVERIFY2(Enabled(id) == enabled, qPrintable(QString::number(id)));
        }
        for (int id : captureControls) {
            QVERIFY2(Enabled(id) == captureEnabled, qPrintable(QString::number(id)));
        }
        for (int id : modeControls) {
            QVERIFY2(Enabled(id) == enabled, qPrintable(QString::number(id)));
        }
        // Stop is the opposite of the settings: available exactly while they are locked.
        QCOMPARE(Enabled(IdStop), !enabled);
        // Exit and the status log have to stay usable in every state, including a run in progress.
        QVERIFY(Enabled(IdExit));
        QVERIFY(Enabled(IdStatusLog));
    }

    // Goes through the button and not the handler, so it also depends on the button being enabled:
    // a click on a disabled button does nothing.
    void Start() { Control<QPushButton>(IdStart)->click(); }

    void WaitForRunState(std::int32_t state) {
        // The state changes some time after the click, so the macro keeps handling events and
        // looks again until the value matches or Qt's time limit, five seconds by default, runs
        // out.
        QTRY_COMPARE(dialog->Job().routineState.load(), state);
    }

private slots:
    // Runs before every test and every data row, so no row sees settings, messages or run counts
    // left by the one before.
    void init() {
        registry = std::make_unique<MemoryRegistry>();
        messages = {};
        routine.runs = 0;
        routine.holdAfterStop = false;
    }

    void cleanup() {
        // Has to come first: a routine still held would not finish, and the wait for the worker
        // below would run into its time limit.
        routine.holdAfterStop = false;
        session.canActivateWindows = true;
        secrets = nullptr;
        // The dialog is null when a test ended before Open or never called it.
        if (dialog && dialog->Run().Started()) {
            // Sets the state directly, because OnStop would ask its question first and could be
            // answered with No.
            dialog->Job().routineState = RoutineStopRequested;
            // The worker follows the state kept in the dialog's job, so it must have ended before
            // the dialog is destroyed below.
            QTRY_VERIFY(!dialog->Run().WorkerRunning());
        }
        // Objects given to deleteLater are normally destroyed when control returns to the event
        // loop. Sending those events now removes them while the dialog still exists and keeps them
        // out of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialog.reset();
    }

    void opensWithTheSavedSettings_data() {
        QTest::addColumn<bool>("captureEnabled");
        QTest::newRow("screen capture off") << false;
        QTest::newRow("screen capture on") << true;
    }

    void opensWithTheSavedSettings() {
        QFETCH(bool, captureEnabled);
        StoreValidSettings();
        // Switches are saved as the words TRUE and FALSE, while numbers are stored as numbers.
        registry->StoreText("ISC", captureEnabled ? "TRUE" : "FALSE");
        registry->StoreText("LG", "anna");
        registry->StoreText("FM", "TRUE");
        // An index into the list and not the depth itself: index 3 is the entry "5 (32 colors)".
        // No depth is stored for the animation, so that list has to fall back to its last entry.
        registry->StoreNumber("ICD", 3);
        // In the registry each file name ends with a question mark; in the dialog's list each one
        // ends with a line break, so two names give two lines.
        registry->StoreText("FL", "a.txt?b.txt?");
        Open();

        QCOMPARE(Control<QLineEdit>(IdCaptureFile)->text(), QStringLiteral("/tmp/capture.bmp"));
        QCOMPARE(Control<QLineEdit>(IdFtpLogin)->text(), QStringLiteral("anna"));
        QCOMPARE(Control<QLineEdit>(IdRate)->text(), QStringLiteral("10"));
        QVERIFY(Control<QRadioButton>(IdPassiveMode)->isChecked());
        QCOMPARE(Control<QCheckBox>(IdCaptureEnabled)->isChecked(), captureEnabled);
        QCOMPARE(dialog->UploadList().GetText(), std::string("a.txt\r\nb.txt\r\n"));
        VerifySettingControls(true, captureEnabled);
        // The first field has the focus, so the user can start typing without a click.
        QCOMPARE(dialog->focusWidget(), Control(IdCaptureFile));
        // Equal cache keys mean that both icons share the same image data, which is a stronger
        // result than two icons that look alike.
        QCOMPARE(dialog->windowIcon().cacheKey(), dialog->AppIcon().cacheKey());

        // The entry at index i stands for i + 2 bits, from index 0 with 4 colors to index 6 with
        // 256. Index 7 leaves the depth to be detected.
        const QStringList depths{"2 (4 colors)",   "3 (8 colors)",  "4 (16 colors)",
                                 "5 (32 colors)",  "6 (64 colors)", "7 (128 colors)",
                                 "8 (256 colors)", "auto-detect"};
        for (int id : {IdImageDepth, IdAnimationDepth}) {
            auto* list = Control<QComboBox>(id);
            QStringList entries;
            for (int i = 0; i < list->count(); ++i) {
                entries << list->itemText(i);
            }
            QCOMPARE(entries, depths);
        }
        QCOMPARE(DepthList(IdImageDepth).GetCurSel(), 3);
        // 7 is the auto-detect entry, the choice when nothing was saved.
        QCOMPARE(DepthList(IdAnimationDepth).GetCurSel(), 7);
        // A drop-down list shows the chosen entry whole.
        QCOMPARE(Control<QComboBox>(IdImageDepth)->currentText(), QStringLiteral("5 (32 colors)"));
    }

    void aStoredDepthOutsideTheListLeavesNoSelection() {
        // The list has the indices 0 to 7, so -1 and 8 are the nearest values outside it, one on
        // each side. Neither may be pulled to a neighbouring entry, since that would choose a
        // depth nobody asked for.
        registry->StoreNumber("ACD", -1);
        registry->StoreNumber("ICD", 8);
        Open();
        QCOMPARE(DepthList(IdImageDepth).GetCurSel(), -1);
        QCOMPARE(DepthList(IdAnimationDepth).GetCurSel(), -1);
    }

    void exchangeStopsAtTheFirstFailingField_data() {
        QTest::addColumn<int>("failingId");
        QTest::addColumn<QString>("message");
        // The id 0 means that no field fails.
        QTest::newRow("all valid") << 0 << "";
        QTest::newRow("first field too long")
            << IdImageFile << "Please enter no more than 19999 characters.";
        QTest::newRow("password too long")
            << IdFtpPassword << "Please enter no more than 25 characters.";
        QTest::newRow("span not a number") << IdSpan << IntegerMessage;
        QTest::newRow("animation name too long")
            << IdAnimationFile << "Please enter no more than 450 characters.";
        // An empty number field is an error and does not count as 0.
        QTest::newRow("interval empty") << IdCaptureInterval << IntegerMessage;
    }

    // Makes one field invalid and shows that the exchange keeps what it read before that field,
    // reports that field alone, and leaves the later members as they were.
    void exchangeStopsAtTheFirstFailingField() {
        QFETCH(int, failingId);
        QFETCH(QString, message);
        Open();
        // A field that cannot take the focus could not show where the exchange stopped.
        Control(IdCaptureInterval)->setEnabled(true);
        // The members as the dialog opened, read before any typing; the fields behind the failing
        // one are compared with them.
        std::vector<std::string> oldValues;
        for (const ExchangeField& field : ExchangeOrder()) {
            oldValues.push_back(field.member(*dialog));
        }
        EnterNewValues();
        for (const ExchangeField& field : ExchangeOrder()) {
            if (field.id == failingId) {
                // An interval gets an empty text, any other number gets "12x", and a text gets one
                // character more than its limit. With these the dialog has to refuse all three
                // forms of bad input.
                Type(field.id,
                     field.kind == Field::Number
                         ? (field.id == IdCaptureInterval ? QString() : QStringLiteral("12x"))
                         : QString(field.limit + 1, u'x'));
            }
        }

        QCOMPARE(dialog->UpdateData(true), failingId == 0);
        if (failingId == 0) {
            QVERIFY(messages.shown.empty());
        } else {
            // Exactly one message: the exchange must not go on and complain about later fields.
            QCOMPARE(messages.shown, std::vector<std::string>{message.toStdString()});
            QCOMPARE(dialog->focusWidget(), Control(failingId));
            auto* field = Control<QLineEdit>(failingId);
            // The whole text is selected, so the next key the user presses replaces the wrong
            // entry.
            QCOMPARE(field->selectedText(), field->text());
        }
        // Once false it stays false. With the span failing, which is sixth in the order, the five
        // fields before it hold their new values, while the span and everything after it still
        // hold the old ones.
        bool beforeFailure = true;
        for (std::size_t i = 0; i < ExchangeOrder().size(); ++i) {
            const ExchangeField& field = ExchangeOrder()[i];
            beforeFailure = beforeFailure && field.id != failingId;
            QCOMPARE(field.member(*dialog), beforeFailure ? NewValue(field) : oldValues[i]);
        }
    }

    void numberFieldsTakeWholeDecimalNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "42" << true << 42;
        QTest::newRow("blanks around") << " \t12 " << true << 12;
        QTest::newRow("plus") << "+5" << true << 5;
        QTest::newRow("minus") << "-3" << true << -3;
        // The largest 32-bit signed integer passes, and the row after it is one higher. That one
        // has to be refused, not wrapped around or cut to the limit.
        QTest::newRow("largest") << "2147483647" << true << 2147483647;
        QTest::newRow("too large") << "2147483648" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("two numbers") << "1 2" << false << 0;
        QTest::newRow("hexadecimal") << "0x10" << false << 0;
        QTest::newRow("two signs") << "+-1" << false << 0;
        QTest::newRow("fraction") << "1.5" << false << 0;
    }

    void numberFieldsTakeWholeDecimalNumbers() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(int, value);
        Open();
        // The other fields keep what a dialog without saved settings shows. These pass the
        // exchange, so the result depends on the span alone.
        Type(IdSpan, text);
        QCOMPARE(dialog->UpdateData(true), accepted);
        // A refused text leaves the member at the 0 it had on opening, which is why the refused
        // rows expect 0.
        QCOMPARE(dialog->Settings().span, value);
    }

    void textLimitsHoldForTypingButKeepALongerStoredText() {
        // 60 characters, ten over the limit of 50 for this field, as if saved from somewhere
        // without that limit.
        registry->StoreText("LG", std::string(60, 'a'));
        Open();
        auto* password = Control<QLineEdit>(IdFtpPassword);
        password->setFocus();
        // Of the 30 keys the first 25 are taken and the rest have no effect.
        QTest::keyClicks(password, QString(30, u'p'));
        QCOMPARE(password->text(), QString(25, u'p'));

        auto* login = Control<QLineEdit>(IdFtpLogin);
        // The stored text is shown whole. Cutting it on opening would alter the user's setting
        // without a word.
        QCOMPARE(login->text(), QString(60, u'a'));
        login->setFocus();
        // Moves the cursor to the end without selecting anything, so the next key would add a
        // character and not replace the text.
        login->end(false);
        QTest::keyClicks(login, QStringLiteral("b"));
        QCOMPARE(login->text().size(), 60);
        // Shortening an overlong text has to work, or the user could not bring it back within the
        // limit.
        QTest::keyClick(login, Qt::Key_Backspace);
        QCOMPARE(login->text().size(), 59);
        // 59 characters are still too many, so the exchange refuses them although the text came
        // from the settings.
        QVERIFY(!dialog->UpdateData(true));
        QCOMPARE(messages.shown.back(), std::string("Please enter no more than 50 characters."));
    }

    void startChecksRunInOrder_data() {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<bool>("captureEnabled");
        QTest::addColumn<QStringList>("expected");
        const QStringList started;
        QTest::newRow("valid") << Entries{} << false << started;
        // Two messages for one mistake: the exchange reports the field, and Start then reports
        // that it got no data to work with.
        QTest::newRow("letters in the rate")
            << Entries{{IdRate, "abc"}} << false
            << QStringList{IntegerMessage, "Unable to retrieve data entered in dialog."};
        // The rate is wrong as well, but the missing file name is checked first and ends the
        // attempt with a single message.
        QTest::newRow("no capture file") << Entries{{IdCaptureFile, ""}, {IdRate, "0"}} << false
                                         << QStringList{"No screen capture filename entered."};
        const QString rate = "Please enter a rate between 1 and 360 min/sec.";
        const QString span = "Please enter a span between 1 and 1440 min.";
        const QString pause = "Please enter a pause between 0 and 65535 1/100 sec.";
        const QString skip =
            "Please enter a time interval (in the 'skip frames' field) between 0 and 360.";
        QTest::newRow("rate 0 before span 0")
            << Entries{{IdRate, "0"}, {IdSpan, "0"}} << false << QStringList{rate};
        QTest::newRow("rate 361") << Entries{{IdRate, "361"}} << false << QStringList{rate};
        // The upper bounds belong to the allowed ranges; the rows around this one go one step
        // beyond them.
        QTest::newRow("rate 360, span 1440, pause 65535, skip 360")
            << Entries{{IdRate, "360"},
                       {IdSpan, "1440"},
                       {IdFrameDelay, "65535"},
                       {IdSkipMinutes, "360"}}
            << false << started;
        QTest::newRow("span 1441") << Entries{{IdSpan, "1441"}} << false << QStringList{span};
        QTest::newRow("pause -1") << Entries{{IdFrameDelay, "-1"}} << false << QStringList{pause};
        QTest::newRow("pause 65536")
            << Entries{{IdFrameDelay, "65536"}} << false << QStringList{pause};
        QTest::newRow("skip 361") << Entries{{IdSkipMinutes, "361"}} << false << QStringList{skip};
        // Without an animation file the rate, span, pause and skip values are not used for
        // anything, so Start does not check their ranges. They still have to be integers for the
        // exchange.
        QTest::newRow("no animation: any numbers pass") << Entries{{IdAnimationFile, ""},
                                                                   {IdRate, "0"},
                                                                   {IdSpan, "0"},
                                                                   {IdFrameDelay, "70000"},
                                                                   {IdSkipMinutes, "-5"}}
                                                        << false << started;
        const QString interval = "Please enter a screen capture interval of\n1, 2, 3, 4, 5, 6, "
                                 "10, 12, 15, 20, 30, 60.";
        // The allowed intervals are the divisors of 60, which 7 is not. With screen capture off
        // the interval plays no part, so the same value passes here and fails in the next row.
        QTest::newRow("interval 7, capture off")
            << Entries{{IdCaptureInterval, "7"}} << false << started;
        QTest::newRow("interval 7, capture on")
            << Entries{{IdCaptureInterval, "7"}} << true << QStringList{interval};
        QTest::newRow("interval 0, capture on")
            << Entries{{IdCaptureInterval, "0"}} << true << QStringList{interval};
        QTest::newRow("interval 1, capture on")
            << Entries{{IdCaptureInterval, "1"}} << true << started;
        QTest::newRow("interval 60, capture on")
            << Entries{{IdCaptureInterval, "60"}} << true << started;
    }

    void startChecksRunInOrder() {
        QFETCH(Entries, entries);
        QFETCH(bool, captureEnabled);
        QFETCH(QStringList, expected);
        StoreValidSettings();
        Open();
        if (captureEnabled) {
            // The saved settings have screen capture off, so one click turns it on and lets the
            // dialog enable the controls that go with it.
            Control<QCheckBox>(IdCaptureEnabled)->click();
        }
        // The map hands out its entries by id and not in the order of the row. That makes no
        // difference, because everything is typed before Start looks at any of it.
        for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
            Type(entry.key(), entry.value());
        }
        Start();

        QStringList shown;
        for (const std::string& text : messages.shown) {
            shown << QString::fromStdString(text);
        }
        // Compares the full list, so an extra message fails the test just as a missing one does.
        QCOMPARE(shown, expected);
        if (expected.isEmpty()) {
            WaitForRunState(RoutineRunning);
            // Open put "untouched" into the job; a successful Start has to have replaced it with
            // the file name from the settings.
            QCOMPARE(dialog->Job().captureFile, dialog->Settings().captureFile);
            QVERIFY(dialog->isMinimized());
        } else {
            // A refused Start changes neither the controls nor the job.
            QCOMPARE(dialog->Job().routineState.load(), RoutineIdle);
            QCOMPARE(dialog->Job().captureFile, std::string("untouched"));
            QVERIFY(!dialog->Run().Started());
            QVERIFY(!dialog->isMinimized());
            VerifySettingControls(true, captureEnabled);
        }
    }

    // With the web page on, Start takes only a public address that a browser can open, and
    // hands the switch and the address to the run.
    void startChecksThePublicAddressOfTheWebPage_data() {
        QTest::addColumn<bool>("webPage");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("started");
        QTest::newRow("page off, no address") << false << "" << true;
        // An address without a scheme is accepted here because nothing will use it while the page
        // is off.
        QTest::newRow("page off, any address") << false << "example.org/cam/" << true;
        QTest::newRow("page on, no address") << true << "" << false;
        QTest::newRow("page on, no scheme") << true << "example.org/cam/" << false;
        // The scheme is right, but between the second and third slash there is no host, so a
        // browser would have nowhere to go.
        QTest::newRow("page on, no host") << true << "https:///cam/" << false;
        QTest::newRow("page on, https") << true << "https://example.org/cam/" << true;
    }

    void startChecksThePublicAddressOfTheWebPage() {
        QFETCH(bool, webPage);
        QFETCH(QString, address);
        QFETCH(bool, started);
        StoreValidSettings();
        Open();
        Check(IdPublishWebPage, webPage);
        Type(IdPublicAddress, address);
        Start();
        if (!started) {
            QCOMPARE(messages.shown,
                     std::vector<std::string>{
                         "Please enter the public address of the web page: an http:// or "
                         "https:// address with a host, such as https://example.org/cam/."});
            QVERIFY(!dialog->Run().Started());
            return;
        }
        QVERIFY(messages.shown.empty());
        WaitForRunState(RoutineRunning);
        QCOMPARE(dialog->Job().publishWebPage, webPage ? 1 : 0);
        // The address reaches the job as typed even when the page is off.
        QCOMPARE(dialog->Job().publicAddress, address.toStdString());
    }

    // Follows one run through its states: started, Stop declined, Stop confirmed, still finishing,
    // idle, and started again. Each setting is given a value that can be recognised in the job.
    void startFillsTheJobAndStopAsksFirst() {
        StoreValidSettings();
        Open();
        Type(IdImageComment, "image comment");
        Type(IdAnimationComment, "animation comment");
        Type(IdRemoteLocation, "ftp.example.test/pub");
        Type(IdFtpLogin, "anna");
        Type(IdFtpPassword, "secret");
        Check(IdDisconnect, true);
        Check(IdPassiveMode, true);
        Check(IdViaTempFile, true);
        Check(IdBeep, true);
        // Only the image depth is changed. The animation depth stays at 7, so the job shows
        // whether the two lists were mixed up.
        DepthList(IdImageDepth).SetCurSel(2);
        Start();
        QVERIFY(messages.shown.empty());
        WaitForRunState(RoutineRunning);

        QCOMPARE(dialog->Job().captureFile, std::string("/tmp/capture.bmp"));
        QCOMPARE(dialog->Job().imageFile, std::string("/tmp/image.gif"));
        QCOMPARE(dialog->Job().animationFile, std::string("/tmp/animation.gif"));
        QCOMPARE(dialog->Job().imageDepth, 2);
        QCOMPARE(dialog->Job().animationDepth, 7);
        QCOMPARE(dialog->Job().rate, 10);
        QCOMPARE(dialog->Job().span, 120);
        QCOMPARE(dialog->Job().frameDelay, 300);
        QCOMPARE(dialog->Job().skipMinutes, 5);
        QCOMPARE(dialog->Job().captureInterval, 5);
        QCOMPARE(dialog->Job().imageComment, std::string("image comment"));
        QCOMPARE(dialog->Job().animationComment, std::string("animation comment"));
        QCOMPARE(dialog->Job().remoteLocation, std::string("ftp.example.test/pub"));
        QCOMPARE(dialog->Job().ftpLogin, std::string("anna"));
        QCOMPARE(dialog->Job().ftpPassword, std::string("secret"));
        QCOMPARE(dialog->Job().disconnectAfterTransfer, 1);
        QCOMPARE(dialog->Job().passiveMode, 1);
        QCOMPARE(dialog->Job().uploadViaTempFile, 1);
        QCOMPARE(dialog->Job().captureEnabled, 0);
        QCOMPARE(dialog->Job().activateBeforeCapture, 0);
        QCOMPARE(dialog->Job().beepBeforeCapture, 1);
        // 0 stands for no window: nothing was selected, because the activation of a window is off.
        QCOMPARE(dialog->Job().targetWindow, WindowHandle{0});
        QVERIFY(dialog->Job().uploadList == UploadListLines(dialog->UploadList()));
        // The job holds the address of the dialog's own log, so what the routine reports there
        // appears in the dialog.
        QVERIFY(dialog->Job().statusLog == &dialog->StatusLog());
        VerifySettingControls(false, false);
        // No notification area here: the dialog stays minimised on the taskbar.
        QVERIFY(dialog->isMinimized());
        QVERIFY(dialog->isVisible());

        const std::string sure = "Are you sure you want to stop the export routine?";
        messages.answers = {MessageAnswer::No};
        // Answered with No, Stop must change nothing: the routine runs on and the settings stay
        // locked.
        dialog->OnStop();
        QCOMPARE(messages.shown, std::vector<std::string>{sure});
        QCOMPARE(dialog->Job().routineState.load(), RoutineRunning);
        VerifySettingControls(false, false);

        // Without this the routine could finish between the click and the next check, and the
        // state RoutineStopRequested would be missed.
        routine.holdAfterStop = true;
        messages.answers = {MessageAnswer::Yes};
        Control<QPushButton>(IdStop)->click();
        QCOMPARE(dialog->Job().routineState.load(), RoutineStopRequested);
        // The capture controls come back even though screen capture is off.
        VerifySettingControls(true, true);

        // The stop has already been requested, so a second Stop gives a notice in place of the
        // question.
        dialog->OnStop();
        QCOMPARE(messages.shown.back(),
                 std::string("The export routine will stop as soon as it has finished the "
                             "current export process.\nPlease wait..."));
        // The controls are enabled again, but the earlier run has not ended. Start has to refuse a
        // second one, or two runs would share one job.
        Start();
        QCOMPARE(messages.shown.back(), std::string("Export routine already running."));
        VerifySettingControls(true, true);

        routine.holdAfterStop = false;
        WaitForRunState(RoutineIdle);
        messages.shown.clear();
        Start();
        QVERIFY(messages.shown.empty());
        WaitForRunState(RoutineRunning);
        // Two runs in all: the refused Start in between did not reach the routine.
        QCOMPARE(routine.runs.load(), 2);
    }

    void stopBeforeAnyStartDoesNothing() {
        Open();
        // Calls the handler directly, since the Stop button is disabled while nothing runs and a
        // click on it would have no effect.
        dialog->OnStop();
        QVERIFY(messages.shown.empty());
        QCOMPARE(dialog->Job().routineState.load(), RoutineIdle);
    }

    void windowSelectionOutcomes_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("routineFinishing");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Cancel") << true << false << QStringList{};
        QTest::newRow("OK without a line") << false << false << QStringList{"No selection made."};
        // The selection comes before the check of the run state.
        QTest::newRow("Cancel while the routine finishes") << true << true << QStringList{};
        QTest::newRow("OK without a line while the routine finishes")
            << false << true << QStringList{"No selection made."};
    }

    void windowSelectionOutcomes() {
        QFETCH(bool, cancel);
        QFETCH(bool, routineFinishing);
        QFETCH(QStringList, expected);
        StoreValidSettings();
        Open();
        if (routineFinishing) {
            // Brings the dialog into the state after Stop with the routine held there. The
            // messages of that part are cleared so that the comparison below sees only those of
            // the second Start.
            Start();
            WaitForRunState(RoutineRunning);
            routine.holdAfterStop = true;
            messages.answers = {MessageAnswer::Yes};
            dialog->OnStop();
            messages.shown.clear();
            // The first Start minimised the dialog.
            dialog->showNormal();
        }
        Control<QCheckBox>(IdCaptureEnabled)->click();
        Check(IdActivateWindow, true);
        bool selectionShown = false;
        // The step has to be arranged before Start. The selection dialog is modal, so the click on
        // Start does not return until something closes it.
        WhenModal<CSelectWindowDlg>([&](CSelectWindowDlg& selection) {
            selectionShown = true;
            QCOMPARE(selection.selectedIndex, -1);
            // Makes sure that OK is pressed with no line chosen, even if the list had marked one
            // by itself.
            selection.windowListCtrl->clearSelection();
            FindControl<QPushButton>(selection, cancel ? IdCancel : IdOk)->click();
        });
        Start();
        // Guards against a test that passes because the selection never opened and the checks
        // inside the step never ran.
        QVERIFY(selectionShown);
        QStringList shown;
        for (const std::string& text : messages.shown) {
            shown << QString::fromStdString(text);
        }
        QCOMPARE(shown, expected);
        VerifySettingControls(true, true);
        // Start was given up in all rows, so the state is the one from before: idle, or still
        // waiting for the held routine.
        QCOMPARE(dialog->Job().routineState.load(),
                 routineFinishing ? RoutineStopRequested : RoutineIdle);
    }

    void desktopWithoutActivationCapturesTheWholeScreen() {
        StoreValidSettings();
        session.canActivateWindows = false;
        Open();
        Control<QCheckBox>(IdCaptureEnabled)->click();
        Check(IdActivateWindow, true);
        bool selectionShown = false;
        // Not expected to run. If the selection did open, rejecting it would let the test fail
        // below instead of hanging in the modal dialog.
        WhenModal<CSelectWindowDlg>([&](CSelectWindowDlg& selection) {
            selectionShown = true;
            selection.reject();
        });
        Start();
        QCOMPARE(messages.shown, std::vector<std::string>{NoWindowActivationText});
        WaitForRunState(RoutineRunning);
        QVERIFY(!selectionShown);
        QCOMPARE(dialog->Job().captureEnabled, 1);
        // The job has the activation switched off for this run, while the settings and the
        // registry keep the user's choice for a desktop that can do it.
        QCOMPARE(dialog->Job().activateBeforeCapture, 0);
        QCOMPARE(dialog->Job().targetWindow, WindowHandle{0});
        QCOMPARE(dialog->Settings().activateBeforeCapture, 1);
        QCOMPARE(registry->Text("SW"), std::string("TRUE"));
        // The step prepared above was never used and refers to local variables of this test, so it
        // must be dropped before they go out of scope.
        CancelPendingSteps();
    }

    void exitWaitsWithAWaitCursorWhileTheSecretStoreIsWritten() {
        CursorRecordingStore store;
        secrets = &store;
        Open();
        Type(IdRemoteLocation, "127.0.0.1/pub");
        Type(IdFtpLogin, "anna");
        Type(IdFtpPassword, "secret");
        messages.answers = {MessageAnswer::Yes};
        Control<QPushButton>(IdExit)->click();
        // One write, filed under the login and the remote location joined by an at sign.
        QCOMPARE(store.log, std::vector<std::string>{"write anna@127.0.0.1/pub"});
        QCOMPARE(store.cursorsAtWrite, std::vector<int>{Qt::WaitCursor});
        // The wait cursor must be taken back after the write. An override cursor left in place
        // would cover the whole application.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // The fields as typed, not as saved: the saved login may only read.
    void testTriesTheTypedFtpFieldsAndSumsUp_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("summary");
        QTest::newRow("works") << "writer"
                               << "The FTP server accepts uploads in passive mode.";
        QTest::newRow("store refused")
            << "reader"
            << "The FTP server accepts the login, but does not let this user store files in "
               "the login directory.";
    }

    void testTriesTheTypedFtpFieldsAndSumsUp() {
        QFETCH(QString, login);
        QFETCH(QString, summary);
        FtpTestServer server;
        QVERIFY(server.Started());
        // The test's lines are kept on disk as well.
        QTemporaryDir state;
        // Points the status log at a temporary directory, so the test reads only its own lines. It
        // has to be set before anything is written to the log.
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
        // A saved login different from the typed one: the test of the connection must use the
        // typed one, and the end of this test checks that the saved one was not overwritten.
        registry->StoreText("LG", "nobody");
        Open();
        Type(IdRemoteLocation, QString::fromStdString(server.Address()));
        Type(IdFtpLogin, login);
        Type(IdFtpPassword, "secret");
        Check(IdPassiveMode, true);
        Check(IdViaTempFile, true);
        Control<QPushButton>(IdTest)->click();
        // The click returns while the connection test is still under way, so both buttons can be
        // seen disabled. That keeps a second test or a run from starting beside it.
        QVERIFY(!Control<QPushButton>(IdTest)->isEnabled());
        QVERIFY(!Control<QPushButton>(IdStart)->isEnabled());
        // Talking to the server takes its time, so this waits up to 30 seconds instead of the
        // usual limit.
        QTRY_COMPARE_WITH_TIMEOUT(messages.shown.size(), std::size_t{1}, 30000);
        QCOMPARE(QString::fromStdString(messages.shown.front()), summary);
        QVERIFY(Control<QPushButton>(IdTest)->isEnabled());
        QVERIFY(Control<QPushButton>(IdStart)->isEnabled());
        // The editor shows the log's text within moments.
        const QString connected = QString::fromStdString("ZIDUREZ: Connected to FTP server " +
                                                         server.Address() + " in passive mode.");
        QTRY_VERIFY_WITH_TIMEOUT(
            Control<QPlainTextEdit>(IdStatusLog)->toPlainText().startsWith(connected), 20000);
        const QString log = Control<QPlainTextEdit>(IdStatusLog)->toPlainText();
        // The password was needed for the login, but it must not show up in the log.
        QVERIFY(!log.contains("secret"));
        QFile kept(state.filePath("Vellicor/status.log"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY2(kept.readAll().contains(
                     ("ZIDUREZ: Connected to FTP server " + server.Address() + " in passive mode.")
                         .c_str()),
                 "the connection test's lines in the status log file");
        qunsetenv("XDG_STATE_HOME");
        // Trying out the fields saves nothing: neither the registry nor the settings in memory
        // have taken over the typed login.
        QCOMPARE(registry->Text("LG"), std::string("nobody"));
        QCOMPARE(dialog->Settings().ftpLogin, std::string("nobody"));
    }

    void startAndStopSwitchTheTestButton() {
        StoreValidSettings();
        Open();
        Start();
        WaitForRunState(RoutineRunning);
        // The Test button is in none of the control arrays that VerifySettingControls goes
        // through, so it is checked here.
        QVERIFY(!Control<QPushButton>(IdTest)->isEnabled());
        messages.answers = {MessageAnswer::Yes};
        dialog->OnStop();
        QVERIFY(Control<QPushButton>(IdTest)->isEnabled());
    }

    void exitAsksByRunState_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("question");
        QTest::newRow("idle, Exit button") << int(RoutineIdle) << "button" << IdleExitQuestion;
        QTest::newRow("idle, close request") << int(RoutineIdle) << "close" << IdleExitQuestion;
        QTest::newRow("idle, menu Exit") << int(RoutineIdle) << "menu" << IdleExitQuestion;
        QTest::newRow("running") << int(RoutineRunning) << "button" << RunningExitQuestion;
        QTest::newRow("stop requested")
            << int(RoutineStopRequested) << "button" << StoppingExitQuestion;
        // The empty question means that nothing is asked: in this state Exit is expected to end
        // the dialog straight away.
        QTest::newRow("starting") << int(RoutineStarting) << "button"
                                  << "";
    }

    void exitAsksByRunState() {
        QFETCH(int, state);
        QFETCH(QString, how);
        QFETCH(QString, question);
        Open();
        // Closed with changes while idle, the dialog asks whether to save them instead (see
        // leavingWithChangesAsksToSave).
        const bool closedIdle = how == "close";
        // For the close request the field gets the text it already shows, so nothing counts as
        // changed. The other ways out get a new file name, which later proves that the value was
        // saved.
        const QString saved = closedIdle ? Control<QLineEdit>(IdCaptureFile)->text()
                                         : QStringLiteral("/tmp/saved.bmp");
        Type(IdCaptureFile, saved);
        // Only the state is set and no routine is started, because Exit chooses its question by
        // this value.
        dialog->Job().routineState = state;
        const auto exit = [&] {
            if (how == "button") {
                Control<QPushButton>(IdExit)->click();
            } else if (how == "close") {
                dialog->close();
            } else {
                CommandEvent trayExit(32774);
                QCoreApplication::sendEvent(dialog.get(), &trayExit);
            }
        };
        const std::vector<std::string> asked =
            question.isEmpty() ? std::vector<std::string>{}
                               : std::vector<std::string>{question.toStdString()};

        // First the answer No: the dialog stays open and the registry still has no entry, which it
        // reports as "<missing>". The same exit is then repeated with Yes.
        if (!question.isEmpty()) {
            messages.answers = {MessageAnswer::No};
            exit();
            QCOMPARE(messages.shown, asked);
            QVERIFY(dialog->isVisible());
            QCOMPARE(registry->Text("SC"), std::string("<missing>"));
            messages.shown.clear();
        }
        messages.answers = {MessageAnswer::Yes};
        exit();
        QCOMPARE(messages.shown, asked);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // Exit saves even when nothing was changed, so in the close rows the entry now exists with
        // the text the field had from the start.
        QCOMPARE(registry->Text("SC"), saved.toStdString());
    }

    void exitWithLettersInANumberSavesWhatWasReadAndStaysOpen() {
        Open();
        Type(IdImageFile, "/tmp/new-image.gif");
        Type(IdSpan, "abc");
        Type(IdImageComment, "not read");
        messages.answers = {MessageAnswer::Yes};
        Control<QPushButton>(IdExit)->click();
        // One Exit brings the question and then the complaint about the span twice; both have to
        // be there in this order.
        QCOMPARE(messages.shown,
                 (std::vector<std::string>{IdleExitQuestion, IntegerMessage, IntegerMessage}));
        QVERIFY(dialog->isVisible());
        // The image file comes before the span in the exchange, so it was read and saved although
        // the exchange failed later.
        QCOMPARE(registry->Text("IF"), std::string("/tmp/new-image.gif"));
        // The comment comes after the span and was not read. The entry is empty and not
        // "<missing>", so the save did write it, with the old value.
        QCOMPARE(registry->Text("IC"), std::string(""));
    }

    // Nothing changed: Escape ends the dialog without a question and without saving.
    void escapeWithoutChangesEndsWithoutQuestionOrSaving() {
        StoreValidSettings();
        Open();
        // Typed away and back again: what counts is whether the values differ from the saved ones,
        // not whether a field was touched.
        Type(IdCaptureFile, "/tmp/other.bmp");
        Type(IdCaptureFile, "/tmp/capture.bmp");
        // The number of stored values shows whether leaving the dialog wrote any entry that was
        // not there before.
        const std::size_t valuesBefore = registry->values.size();
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QVERIFY(messages.shown.empty());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(registry->values.size(), valuesBefore);
    }

    // Changed fields: Escape, or the window manager's close, asks whether to save them. Save
    // saves as Exit does once Start's checks pass, Discard leaves them, Cancel stays.
    void leavingWithChangesAsksToSave_data() {
        QTest::addColumn<bool>("close");
        QTest::addColumn<QString>("captureFile");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("result"); // -1: the dialog stays open
        QTest::addColumn<QString>("storedCapture");
        const QStringList question{SaveChangesQuestion};
        QTest::newRow("Escape, Save") << false << "/tmp/new.bmp" << MessageAnswer::Save << question
                                      << int(QDialog::Accepted) << "/tmp/new.bmp";
        QTest::newRow("Escape, Discard")
            << false << "/tmp/new.bmp" << MessageAnswer::Discard << question
            << int(QDialog::Rejected) << "/tmp/capture.bmp";
        QTest::newRow("Escape, Cancel") << false << "/tmp/new.bmp" << MessageAnswer::Cancel
                                        << question << -1 << "/tmp/capture.bmp";
        QTest::newRow("close, Save") << true << "/tmp/new.bmp" << MessageAnswer::Save << question
                                     << int(QDialog::Accepted) << "/tmp/new.bmp";
        QTest::newRow("close, Cancel") << true << "/tmp/new.bmp" << MessageAnswer::Cancel
                                       << question << -1 << "/tmp/capture.bmp";
        // An empty file name is a change, so the question comes. Saving then runs into Start's
        // check, and the dialog stays open with the stored name intact.
        QTest::newRow("Save refused by Start's checks")
            << false << "" << MessageAnswer::Save
            << QStringList{SaveChangesQuestion, "No screen capture filename entered."} << -1
            << "/tmp/capture.bmp";
        // The file name is fine and is read before the span, yet it is not stored either: here a
        // failed exchange stops the whole save, unlike Exit.
        QTest::newRow("Save with letters in a number")
            << false << "/tmp/new.bmp" << MessageAnswer::Save
            << QStringList{SaveChangesQuestion, IntegerMessage} << -1 << "/tmp/capture.bmp";
    }

    void leavingWithChangesAsksToSave() {
        QFETCH(bool, close);
        QFETCH(QString, captureFile);
        QFETCH(MessageAnswer, answer);
        QFETCH(QStringList, shown);
        QFETCH(int, result);
        QFETCH(QString, storedCapture);
        StoreValidSettings();
        Open();
        Type(IdCaptureFile, captureFile);
        // The row's name decides about this extra entry, so renaming the row without "letters"
        // would change what it tests.
        if (QString(QTest::currentDataTag()).contains("letters")) {
            Type(IdSpan, "abc");
        }
        messages.answers = {answer};
        if (close) {
            dialog->close();
        } else {
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        }
        QStringList texts;
        for (const std::string& text : messages.shown) {
            texts << QString::fromStdString(text);
        }
        QCOMPARE(texts, shown);
        QCOMPARE(dialog->isVisible(), result == -1);
        if (result != -1) {
            // The result code means something only once the dialog has been ended, so it is not
            // looked at for the rows in which it stays open.
            QCOMPARE(dialog->result(), result);
        }
        QCOMPARE(QString::fromStdString(registry->Text("SC")), storedCapture);
    }

    // The icon's menu: Publish now is a request for the running routine only; Open status log
    // says so when there is no log yet, and Stop asks as the button does.
    void trayCommandsWithoutARunOrALog() {
        QTemporaryDir state;
        ScopedEnvironment stateHome("XDG_STATE_HOME", qPrintable(state.path()));
        StoreValidSettings();
        Open();
        // Sends the event that a menu choice would send. sendEvent returns after the dialog has
        // handled it, so the effect can be checked in the next line.
        const auto command = [&](int id) {
            CommandEvent event(id);
            QCoreApplication::sendEvent(dialog.get(), &event);
        };
        command(CommandTrayPublishNow);
        // With nothing running the request is dropped. If it were kept, the next run would begin
        // with a publication nobody had just asked for.
        QVERIFY(!dialog->Job().publishNow);
        command(CommandTrayOpenLog);
        QCOMPARE(messages.shown,
                 std::vector<std::string>{"There is no status log yet: " +
                                          state.filePath("Vellicor/status.log").toStdString()});
        command(CommandTrayStart);
        WaitForRunState(RoutineRunning);
        command(CommandTrayPublishNow);
        // The flag lies in the job, where the running routine can find it.
        QVERIFY(dialog->Job().publishNow);
        messages.answers = {MessageAnswer::Yes};
        command(CommandTrayStop);
        QCOMPARE(messages.shown.back(),
                 std::string("Are you sure you want to stop the export routine?"));
        WaitForRunState(RoutineIdle);
    }

    // Made larger, the dialog gives the status log the room it gains, and only it and its
    // group box change; the size is saved and comes back at the next start; never below the
    // template's.
    void theStatusLogTakesTheRoomOfALargerDialog() {
        StoreValidSettings();
        Open();
        const QSize smallest = dialog->size();
        const QSize grown(90, 100); // inside the offscreen screen
        QCOMPARE(dialog->minimumSize(), smallest);
        std::map<QWidget*, QRect> before;
        // Only the direct children, because these are the widgets whose place in the dialog the
        // resize may change. The parts inside the log move along with it.
        for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            before[child] = child->geometry();
        }
        auto* log = Control<QPlainTextEdit>(IdStatusLog);
        const QRect logBefore = log->geometry();
        dialog->resize(smallest + grown);
        // The left and top edges stay, and the right and bottom edges move by the full 90 and 100
        // pixels, so the log alone takes up the growth.
        QCOMPARE(log->geometry(), logBefore.adjusted(0, 0, grown.width(), grown.height()));
        int changed = 0;
        for (const auto& [child, rect] : before) {
            if (child->geometry() != rect) {
                ++changed;
                // The class name of the separator is compared exactly, since many widgets, the log
                // among them, derive from QFrame and a cast would let them through as well.
                QVERIFY2(child == log || qobject_cast<QGroupBox*>(child) ||
                             child->metaObject()->className() == QByteArray("QFrame") ||
                             qobject_cast<QSizeGrip*>(child),
                         child->metaObject()->className());
            }
        }
        QCOMPARE(changed, 4); // the log, its group box, the separator, the size grip

        messages.answers = {MessageAnswer::Yes};
        // Exit saves the size along with the settings. The next Open builds a new dialog on the
        // same registry and has to find it there.
        Control<QPushButton>(IdExit)->click();
        QVERIFY(!dialog->isVisible());
        Open();
        QCOMPARE(dialog->size(), smallest + grown);
        QCOMPARE(Control<QPlainTextEdit>(IdStatusLog)->geometry(),
                 logBefore.adjusted(0, 0, grown.width(), grown.height()));
        // 50 pixels too small in both directions: the minimum size set by the dialog holds it at
        // the size it first had.
        dialog->resize(smallest - QSize(50, 50));
        QCOMPARE(dialog->size(), smallest);
    }

    // A line longer than the log is wide wraps at its width rather than running out of sight.
    void statusLogLinesWrapAtItsWidth() {
        Open();
        auto* log = Control<QPlainTextEdit>(IdStatusLog);
        // One long run of letters without a blank, so the line can only be wrapped by breaking it
        // inside the word.
        const std::string line(400, 'x');
        dialog->StatusLog().SetText(line + "\r\n");
        // The text reaches the editor and is laid out with some delay, so the line count is
        // polled.
        QTRY_VERIFY(log->document()->firstBlock().layout()->lineCount() > 1);
        QVERIFY(!log->horizontalScrollBar()->isVisible());
    }

    // What was saved by Start is what the next Escape compares with; a depth chosen in its
    // list and a changed upload list are changes too.
    void changesCountFromTheLastSave() {
        StoreValidSettings();
        Open();
        Type(IdCaptureFile, "/tmp/typed.bmp");
        Start();
        WaitForRunState(RoutineRunning);
        QVERIFY(!dialog->FieldsChanged());
        // Ends the run without the question that Stop would ask.
        dialog->Job().routineState = RoutineStopRequested;
        WaitForRunState(RoutineIdle);
        DepthList(IdImageDepth).SetCurSel(2);
        QVERIFY(dialog->FieldsChanged());
        // Back to the entry that was chosen on opening, and so the dialog counts as unchanged
        // again.
        DepthList(IdImageDepth).SetCurSel(AutoDetectDepthIndex);
        QVERIFY(!dialog->FieldsChanged());
        Control<QPlainTextEdit>(IdUploadList)->setPlainText("/tmp/index.html");
        QVERIFY(dialog->FieldsChanged());
    }

    // Escape while the routine runs is Exit: its question, and on Yes the settings saved.
    void escapeWhileRunningAsksExitsQuestion() {
        StoreValidSettings();
        Open();
        Start();
        WaitForRunState(RoutineRunning);
        // Start minimised the dialog; it is brought back before it is sent keys.
        dialog->showNormal();
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        // No answer was prepared for this first Escape, and without a Yes the dialog stays open.
        QCOMPARE(messages.shown, std::vector<std::string>{RunningExitQuestion});
        QVERIFY(dialog->isVisible());
        // Start had already saved this entry. With it removed, finding it again below proves that
        // leaving saved the settings a second time.
        registry->values.erase("SC");
        messages.answers = {MessageAnswer::Yes};
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QCOMPARE(messages.shown.size(), std::size_t{2});
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(registry->Text("SC"), std::string("/tmp/capture.bmp"));
    }

    // An Escape that went down elsewhere and only comes up here, or only repeats here, does
    // nothing.
    void escapeActsOnlyWhenItWentDownHere() {
        Open();
        // A release without a press, as when Escape closed another window and the key comes up
        // over this one.
        QTest::keyRelease(dialog.get(), Qt::Key_Escape);
        // The last argument marks the press as an automatic repeat of a key that is being held
        // down.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(dialog.get(), &repeat);
        QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(dialog.get(), &repeatUp);
        QVERIFY(dialog->isVisible());
        // A full press and release inside a field does end the dialog, since a line edit passes
        // Escape on to its parent.
        QTest::keyClick(Control<QLineEdit>(IdCaptureFile), Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
    }

    void aSuccessfulStartSavesTheSettings() {
        StoreValidSettings();
        Open();
        Type(IdCaptureFile, "/tmp/typed-for-this-run.bmp");
        Start();
        WaitForRunState(RoutineRunning);
        QCOMPARE(registry->Text("SC"), std::string("/tmp/typed-for-this-run.bmp"));
    }

    // The application told to quit, as at the end of the session: the routine is stopped
    // and the settings are saved as Exit saves them, without a question.
    void quittingTheApplicationStopsTheRoutineAndSaves() {
        StoreValidSettings();
        Open();
        Start();
        WaitForRunState(RoutineRunning);
        // With a delay of 0 this runs as soon as DoModal has its event loop going, since the call
        // to DoModal below blocks until the dialog ends.
        QTimer::singleShot(0, dialog.get(), [&] {
            dialog->showNormal();
            // Changed after Start had saved, so the entry can hold this text only if quitting read
            // the fields and saved once more.
            Type(IdFtpLogin, "typed-after-start");
            // As the session manager's "die" reaches the application.
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(qApp, &quit);
        });
        QCOMPARE(dialog->DoModal(), int(QDialog::Accepted));
        QVERIFY(messages.shown.empty());
        QCOMPARE(dialog->Job().routineState.load(), RoutineIdle);
        // DoModal must not return before the worker has ended, because the program goes on to shut
        // down after it.
        QVERIFY(!dialog->Run().WorkerRunning());
        QCOMPARE(registry->Text("LG"), std::string("typed-after-start"));
    }

    void doModalEndsWithTheDialog() {
        Open();
        // Open has shown the dialog. It is hidden again so that the step below can tell whether
        // DoModal shows it.
        dialog->hide();
        QTimer::singleShot(0, dialog.get(), [&] {
            QTRY_VERIFY(dialog->isVisible());
            // Hiding into the notification area does not end the run.
            dialog->hide();
            dialog->show();
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        });
        QCOMPARE(dialog->DoModal(), int(QDialog::Rejected));
    }

    void automaticStartRunsOnceAndStaysOnTheTaskbar() {
        StoreValidSettings();
        registry->StoreText("AUS", "TRUE");
        Open();
        WaitForRunState(RoutineRunning);
        QVERIFY(dialog->AutoStartDone());
        QVERIFY(messages.shown.empty());
        QVERIFY(dialog->isMinimized());
        QVERIFY(dialog->isVisible());

        dialog->Job().routineState = RoutineStopRequested;
        WaitForRunState(RoutineIdle);
        // Hiding and showing again must not count as another opening, or the automatic start would
        // run a second time.
        dialog->hide();
        dialog->showNormal();
        QCoreApplication::processEvents();
        QCOMPARE(routine.runs.load(), 1);
        QCOMPARE(dialog->Job().routineState.load(), RoutineIdle);
    }

    void aRefusedAutomaticStartIsNotRetried() {
        // Nothing else is stored, so there is no capture file name and the automatic start fails
        // at the check for it.
        registry->StoreText("AUS", "TRUE");
        Open();
        QTRY_VERIFY(dialog->AutoStartDone());
        QCOMPARE(messages.shown, std::vector<std::string>{"No screen capture filename entered."});
        dialog->hide();
        dialog->show();
        QCoreApplication::processEvents();
        // Still the one message from before: the attempt counts as done even though it was
        // refused.
        QCOMPARE(messages.shown.size(), std::size_t{1});
        QVERIFY(!dialog->isMinimized());
        QCOMPARE(routine.runs.load(), 0);
    }

    void enableScreenCaptureSwitchesItsControls() {
        Open();
        VerifySettingControls(true, false);
        Control<QCheckBox>(IdCaptureEnabled)->click();
        // The click updates the member at once, without UpdateData being called.
        QCOMPARE(dialog->Settings().captureEnabled, 1);
        VerifySettingControls(true, true);
        Control<QCheckBox>(IdCaptureEnabled)->click();
        QCOMPARE(dialog->Settings().captureEnabled, 0);
        VerifySettingControls(true, false);
    }

    void contextMenuOffersTheAboutBox() {
        Open();
        QString item;
        QString aboutTitle;
        // The menu and the About box both block while they are open, so each step is arranged
        // before the event that opens its window. The step for the box is set up inside the menu's
        // step, just before Return chooses the entry.
        WhenPopup<QMenu>([&](QMenu& menu) {
            item = menu.actions().front()->text();
            menu.setActiveAction(menu.actions().front());
            WhenModal<CAboutDlg>([&](CAboutDlg& about) {
                aboutTitle = about.windowTitle();
                about.accept();
            });
            QTest::keyClick(&menu, Qt::Key_Return);
        });
        // The place is given in dialog units, which depend on the font, so it is converted to
        // pixels with the base units of the dialog's own font.
        const QPoint background =
            DialogUnitsToPixels(330, 200, 0, 0, BaseUnitsOf(dialog->font())).topLeft();
        QContextMenuEvent event(QContextMenuEvent::Mouse, background,
                                dialog->mapToGlobal(background));
        QCoreApplication::sendEvent(dialog.get(), &event);
        QCOMPARE(item, QStringLiteral("&About Vellicor for Korvane..."));
        QCOMPARE(aboutTitle, QStringLiteral("About Vellicor for Korvane"));
    }

    // "Start Vellicor when I log in", beside About, writes the session's autostart entry
    // (started hidden with --minimized), shows its check mark while the entry is there, and
    // removes it when chosen again.
    void contextMenuSwitchesTheAutostartEntry() {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        // Sends the entry into a temporary directory, so the test leaves the real autostart folder
        // alone.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        const QString entry = config.filePath("autostart/vellicor.desktop");
        Open();
        // The first pass finds the entry unchecked and has to write the file; the second finds it
        // checked and has to remove it.
        for (const bool written : {true, false}) {
            // Starts with the value that fails the comparison below, so a menu that never opened
            // does not pass unnoticed.
            bool wasChecked = written;
            WhenPopup<QMenu>([&](QMenu& menu) {
                QAction* item = menu.actions().value(1);
                QCOMPARE(item->text(), QStringLiteral("Start Vellicor when I log in"));
                QVERIFY(item->isCheckable());
                wasChecked = item->isChecked();
                menu.setActiveAction(item);
                QTest::keyClick(&menu, Qt::Key_Return);
            });
            const QPoint background =
                DialogUnitsToPixels(330, 200, 0, 0, BaseUnitsOf(dialog->font())).topLeft();
            QContextMenuEvent event(QContextMenuEvent::Mouse, background,
                                    dialog->mapToGlobal(background));
            QCoreApplication::sendEvent(dialog.get(), &event);
            QCOMPARE(wasChecked, !written);
            QCOMPARE(QFile::exists(entry), written);
        }
        QVERIFY(messages.shown.empty());
        qputenv("XDG_CONFIG_HOME", previous);
    }

    void autostartEntryStartsTheProgramMinimised() {
        QTemporaryDir config;
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        // The blank in the path makes the quotes around it in the Exec line necessary; without
        // them the path would be split into two arguments.
        QVERIFY(AutostartEntry::Write("/opt/Vellicor 2/bin/vellicor"));
        QFile entry(AutostartEntry::Path());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(entry.readAll()).split('\n');
        QCOMPARE(lines.value(0), QStringLiteral("[Desktop Entry]"));
        QVERIFY(lines.contains("Type=Application"));
        QVERIFY(lines.contains("Exec=\"/opt/Vellicor 2/bin/vellicor\" --minimized"));
        qputenv("XDG_CONFIG_HOME", previous);
        QCOMPARE(AutostartEntry::ExecArgument("/usr/bin/vellicor"),
                 QStringLiteral("/usr/bin/vellicor"));
        // The blank calls for quotes. Inside them the dollar sign needs a backslash, which the
        // file format wants doubled, and a percent sign is doubled because a single one starts a
        // field code. So /a b/$x% becomes "/a b/\\$x%%" in the file.
        QCOMPARE(AutostartEntry::ExecArgument("/a b/$x%"), QStringLiteral("\"/a b/\\\\$x%%\""));
    }

    // Every box is titled with the program's name, whatever the executable is called; each
    // button answers as itself, and a box closed without one as its most cautious button.
    void messageBoxCarriesTheProgramsTitle_data() {
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<int>("pressed"); // 0: closed by the window's close
        QTest::addColumn<MessageAnswer>("answer");
        const auto yesNo = MessageButtons::YesNo;
        const auto saveDiscardCancel = MessageButtons::SaveDiscardCancel;
        QTest::newRow("OK") << MessageButtons::Ok << int(QMessageBox::Ok) << MessageAnswer::Ok;
        QTest::newRow("Yes") << yesNo << int(QMessageBox::Yes) << MessageAnswer::Yes;
        QTest::newRow("No") << yesNo << int(QMessageBox::No) << MessageAnswer::No;
        QTest::newRow("Save") << saveDiscardCancel << int(QMessageBox::Save) << MessageAnswer::Save;
        QTest::newRow("Discard") << saveDiscardCancel << int(QMessageBox::Discard)
                                 << MessageAnswer::Discard;
        QTest::newRow("Cancel") << saveDiscardCancel << int(QMessageBox::Cancel)
                                << MessageAnswer::Cancel;
        // Closing the window answers neither Save nor Discard, so nothing is written or lost by
        // accident.
        QTest::newRow("Save question closed") << saveDiscardCancel << 0 << MessageAnswer::Cancel;
    }

    void messageBoxCarriesTheProgramsTitle() {
        QFETCH(MessageButtons, buttons);
        QFETCH(int, pressed);
        QFETCH(MessageAnswer, answer);
        QWidget owner;
        QString title;
        // Differs from the expected icon, so the comparison at the end fails if the step did not
        // run.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Arranged before the call, because ApplicationMessageBox does not return until the box
        // has been answered.
        WhenModal<QMessageBox>([&](QMessageBox& box) {
            title = box.windowTitle();
            icon = box.icon();
            if (pressed == 0) {
                box.close();
            } else {
                box.button(QMessageBox::StandardButton(pressed))->click();
            }
        });
        QCOMPARE(ApplicationMessageBox(owner, "Question?", buttons), answer);
        QCOMPARE(title, QStringLiteral("Vellicor for Korvane"));
        QCOMPARE(icon, QMessageBox::Warning);
    }
};

// Provides the main function with a QApplication, which the widgets need. The include after it
// brings in the code that moc generates, as the class with Q_OBJECT is defined in a source file
// and not in a header.
QTEST_MAIN(MainDlgTest)
#include "MainDlgTest.moc"
