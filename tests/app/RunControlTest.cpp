// Run control without a window: Start's checks and steps in their order, Stop's and Exit's
// questions by the routine's state, the connection test's thread, and the wait for the
// routine when the program is ended from outside.
#include "RunControl.h"

#include "FakeDesktopSession.h"
#include "MainDlgFixture.h"
#include "MemoryTextControl.h"
#include "SettingsStore.h"
#include "StartChecks.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

constexpr const char* SureStopQuestion = "Are you sure you want to stop the export routine?";

// A colour-depth list left at auto-detect.
struct AutoDetectList : ListSelection {
    int GetCurSel() const override { return AutoDetectDepthIndex; }
    void SetCurSel(int) override {}
};

// Records what run control asks of it, in order, as short lines.
class RecordingDialog : public RunControlDialog {
public:
    MessageScript messages;
    std::vector<std::string> steps;
    MainDlgSettings fields;
    // What the controls hold: UpdateData(true) copies it into the fields.
    MainDlgSettings typed;
    bool readFails = false;
    MemoryTextControl statusLog;
    MemoryTextControl uploadList;
    AutoDetectList imageDepth;
    AutoDetectList animationDepth;

    MessageAnswer MessageBox(const std::string& text, MessageButtons buttons) override {
        steps.push_back("box: " + text);
        return messages.Answer(text, buttons);
    }
    // The call is logged even when the read fails. A failed read leaves the fields as they were; a
    // good one overwrites them with what was typed, which lets a test tell typed from saved
    // values.
    bool UpdateData(bool saveAndValidate) override {
        steps.push_back(saveAndValidate ? "read" : "write");
        if (saveAndValidate && !readFails) {
            fields = typed;
        }
        return !readFails;
    }
    MainDlgSettings& Fields() override { return fields; }
    const TextControl& UploadList() override { return uploadList; }
    void SaveSettings() override { steps.push_back("save"); }
    void EnableRunControls(bool enable) override {
        steps.push_back(enable ? "controls on" : "controls off");
    }
    void EnableStartAndTest(bool enable) override {
        steps.push_back(enable ? "start and test on" : "start and test off");
    }
    // Logs the step, then runs the program's own FillExportJob on these fields and lists, so the
    // job a test looks at is really filled. The leading :: is needed because this member hides the
    // free function of the same name.
    void FillExportJob(ExportJob& job, WindowHandle targetWindow) override {
        steps.push_back("fill");
        ::FillExportJob(job, fields, {imageDepth, animationDepth, uploadList}, statusLog,
                        targetWindow);
    }
    TextControl& StatusLog() override { return statusLog; }
    QWidget* SelectionOwner() override { return nullptr; }
    void Minimise() override { steps.push_back("minimise"); }
};

// Settings that get past Start's checks, so a test that wants a refusal spoils just one thing.
MainDlgSettings ValidSettings() {
    MainDlgSettings settings;
    settings.captureFile = "/tmp/capture.bmp";
    settings.animationFile = "/tmp/animation.gif";
    settings.rate = 10;
    settings.span = 120;
    settings.frameDelay = 300;
    settings.skipMinutes = 5;
    settings.captureInterval = 5;
    return settings;
}

using Steps = std::vector<std::string>;

// The routine's lock as another copy of the program may hold it.
struct FakeRoutineLock : RoutineLock {
    // A refusal puts the other process in holder and leaves held alone; only a lock that was got
    // counts as held.
    bool Acquire(std::int64_t& holder) override {
        if (otherCopy != 0) {
            holder = otherCopy;
            return false;
        }
        held = true;
        return true;
    }
    void Release() override { held = false; }

    std::int64_t otherCopy = 0; // its process, 0 where there is none
    std::atomic<bool> held{false};
};

} // namespace

class RunControlTest : public QObject {
    Q_OBJECT

private:
    RecordingDialog dialog;
    FakeRoutine routine;
    FakeDesktopSession session;
    FakeRoutineLock lock;
    // Declared last, so it is destroyed before the dialog, session and lock it was built on.
    std::unique_ptr<RunControl> run;

    void Make() { run = std::make_unique<RunControl>(dialog, routine.Function(), session, &lock); }

    void WaitForRunState(std::int32_t state) {
        QTRY_COMPARE(run->Job().routineState.load(), state);
    }

    // Brings a run up to RoutineRunning and then forgets what Start logged, so the steps and
    // messages a test compares are those of its own calls.
    void StartRunning() {
        dialog.typed = ValidSettings();
        run->Start();
        WaitForRunState(RoutineRunning);
        dialog.steps.clear();
        dialog.messages.shown.clear();
    }

private slots:
    void init() {
        // One test object serves all tests and data rows, so what they share is put back first;
        // Make comes last and builds a fresh run control on it.
        dialog = {};
        routine.runs = 0;
        routine.holdAfterStop = false;
        session.canActivateWindows = true;
        lock.otherCopy = 0;
        lock.held = false;
        Make();
    }

    void cleanup() {
        // Let go first: a routine still held after its stop would keep the wait below from ending.
        routine.holdAfterStop = false;
        if (run && run->WorkerRunning()) {
            // Told to stop only once it has taken over, or it would run on.
            QTRY_VERIFY(run->Job().routineState != RoutineStarting);
            run->Job().routineState = RoutineStopRequested;
            QTRY_VERIFY(!run->WorkerRunning());
        }
        run.reset();
    }

    void startTakesItsStepsInOrder_data() {
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<bool>("noCaptureFile");
        QTest::addColumn<int>("routineState");
        QTest::addColumn<bool>("wantsActivation");
        QTest::addColumn<bool>("started");
        QTest::addColumn<Steps>("steps");
        // Everything a good start does, in order. The refused rows end with the box, before
        // "save", so a refusal stores no settings and leaves the controls as they were.
        const Steps ran{"read", "save", "controls off", "fill", "minimise"};
        QTest::newRow("valid") << false << false << int(RoutineIdle) << false << true << ran;
        QTest::newRow("a field unread")
            << true << false << int(RoutineIdle) << false << false
            << Steps{"read", "box: Unable to retrieve data entered in dialog."};
        QTest::newRow("a check refuses")
            << false << true << int(RoutineIdle) << false << false
            << Steps{"read", "box: No screen capture filename entered."};
        // Only the state is set here and no routine runs, so the refusal comes from the state.
        QTest::newRow("the last run still finishing")
            << false << false << int(RoutineStopRequested) << false << false
            << Steps{"read", "box: Export routine already running."};
        // Said first, then the run goes on with the whole screen.
        QTest::newRow("no window activation on this desktop")
            << false << false << int(RoutineIdle) << true << true
            << Steps{"read", std::string("box: ") + NoWindowActivationText,
                     "save", "controls off",
                     "fill", "minimise"};
    }

    void startTakesItsStepsInOrder() {
        QFETCH(bool, readFails);
        QFETCH(bool, noCaptureFile);
        QFETCH(int, routineState);
        QFETCH(bool, wantsActivation);
        QFETCH(bool, started);
        QFETCH(Steps, steps);
        dialog.typed = ValidSettings();
        dialog.readFails = readFails;
        if (noCaptureFile) {
            dialog.typed.captureFile.clear();
        }
        if (wantsActivation) {
            dialog.typed.captureEnabled = 1;
            dialog.typed.activateBeforeCapture = 1;
            session.canActivateWindows = false;
        }
        run->Job().routineState = routineState;

        run->Start();
        // Compared without a wait: Start takes all its dialog steps before it returns. Only the
        // routine's own progress has to be waited for.
        QCOMPARE(dialog.steps, steps);
        QCOMPARE(run->Started(), started);
        if (!started) {
            // A refused start leaves the state as found; in the row with RoutineStopRequested,
            // going back to idle would hide a run that is still finishing.
            QCOMPARE(run->Job().routineState.load(), routineState);
            return;
        }
        WaitForRunState(RoutineRunning);
        QCOMPARE(routine.runs.load(), 1);
        QCOMPARE(run->Job().captureFile, dialog.typed.captureFile);
        // The job captures the whole screen; the setting stays as the user chose it.
        QCOMPARE(run->Job().activateBeforeCapture, 0);
        QCOMPARE(dialog.fields.activateBeforeCapture, wantsActivation ? 1 : 0);
    }

    // The list as stored: each line followed by "?", so a line of 1000 characters takes 1001.
    void startRefusesAnUploadListLongerThan1MiB_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("started");
        // 1 MiB is 1,048,576 characters. 1,047 lines take 1,047 x 1,001 = 1,048,047 and fit; one
        // more makes 1,049,048.
        QTest::newRow("1 047 lines, just within") << 1047 << true;
        QTest::newRow("1 048 lines, just over") << 1048 << false;
        QTest::newRow("2 MiB") << 2096 << false;
    }

    void startRefusesAnUploadListLongerThan1MiB() {
        QFETCH(int, lines);
        QFETCH(bool, started);
        std::string list;
        for (int line = 0; line < lines; ++line) {
            // In the control a line ends in two characters, so 1,047 lines are 1,049,094 there,
            // already over 1 MiB. The first row starts all the same, because it is the stored form
            // that is measured.
            list += std::string(1000, 'a') + "\r\n";
        }
        dialog.uploadList.SetText(list);
        dialog.typed = ValidSettings();
        run->Start();
        QCOMPARE(run->Started(), started);
        if (!started) {
            QCOMPARE(dialog.steps, (Steps{"read", std::string("box: ") +
                                                      SettingsStore::UploadListTooLargeMessage}));
            return;
        }
        WaitForRunState(RoutineRunning);
    }

    void routineOfAnotherCopyKeepsStartFromRunningOne() {
        lock.otherCopy = 4242;
        dialog.typed = ValidSettings();
        run->Start();
        QCOMPARE(dialog.steps, (Steps{"read", "box: The export routine is already running in "
                                              "another copy of Vellicor (process 4242)."}));
        QVERIFY(!run->Started());
        QCOMPARE(routine.runs.load(), 0);
    }

    void lockIsHeldWhileTheRoutineRuns() {
        StartRunning();
        QVERIFY(lock.held);
        run->Job().routineState = RoutineStopRequested;
        QTRY_VERIFY(!run->WorkerRunning());
        // Checked without a wait: the lock must be free by the time the worker no longer counts as
        // running, or another copy could still be refused.
        QVERIFY(!lock.held);
    }

    void stopAsksByTheRoutinesState_data() {
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("stopAlreadyRequested");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<int>("stateAfter");
        QTest::newRow("no run yet") << false << false << true << Steps{} << int(RoutineIdle);
        QTest::newRow("running, No")
            << true << false << false << Steps{std::string("box: ") + SureStopQuestion}
            << int(RoutineRunning);
        // Yes turns the controls on at once, while the routine is still finishing; until it has,
        // the state keeps Start back, as startTakesItsStepsInOrder shows.
        QTest::newRow("running, Yes")
            << true << false << true
            << Steps{std::string("box: ") + SureStopQuestion, "controls on"}
            << int(RoutineStopRequested);
        QTest::newRow("told to stop already")
            << true << true << true
            << Steps{"box: The export routine will stop as soon as it has finished the current "
                     "export process.\nPlease wait..."}
            << int(RoutineStopRequested);
    }

    void stopAsksByTheRoutinesState() {
        QFETCH(bool, started);
        QFETCH(bool, stopAlreadyRequested);
        QFETCH(bool, yes);
        QFETCH(Steps, steps);
        QFETCH(int, stateAfter);
        // Keeps the routine from finishing after a stop request; otherwise the state could be idle
        // again before it is compared.
        routine.holdAfterStop = true;
        if (started) {
            StartRunning();
        }
        if (stopAlreadyRequested) {
            run->Job().routineState = RoutineStopRequested;
        }
        dialog.messages.answers = {yes ? MessageAnswer::Yes : MessageAnswer::No};
        run->Stop();
        QCOMPARE(dialog.steps, steps);
        QCOMPARE(run->Job().routineState.load(), stateAfter);
    }

    void exitAsksOnlyWhereTheStateHasAQuestion_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("asked");
        QTest::newRow("idle") << int(RoutineIdle) << true;
        QTest::newRow("running") << int(RoutineRunning) << true;
        QTest::newRow("stop requested") << int(RoutineStopRequested) << true;
        // While the routine is starting there is no question, and ConfirmExit returns true
        // whichever answer is scripted.
        QTest::newRow("starting") << int(RoutineStarting) << false;
    }

    void exitAsksOnlyWhereTheStateHasAQuestion() {
        QFETCH(int, state);
        QFETCH(bool, asked);
        run->Job().routineState = state;
        for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
            dialog.messages = {};
            dialog.messages.answers = {answer};
            QCOMPARE(run->ConfirmExit(), !asked || answer == MessageAnswer::Yes);
            QCOMPARE(dialog.messages.shown.size(), std::size_t(asked ? 1 : 0));
        }
    }

    // The test reads the fields as typed, puts the members back as they were, and keeps Start
    // off until its summary is in.
    void connectionTestTriesTheTypedFieldsOnItsOwnThread() {
        // Two different values, so it shows which one the test tried and which one is left in the
        // fields.
        dialog.fields.remoteLocation = "saved.example.test";
        dialog.typed.remoteLocation = "127.0.0.1:1";
        run->Test();
        QCOMPARE(dialog.steps, (Steps{"read", "start and test off"}));
        // The read overwrote the fields with the typed values, so Test has to put them back before
        // it returns; otherwise a mere connection test would change the settings in memory.
        QCOMPARE(dialog.fields.remoteLocation, std::string("saved.example.test"));
        QVERIFY(run->Busy());
        // A second test while the first is busy does nothing, not even a read: the steps stay at
        // two.
        run->Test();
        QCOMPARE(dialog.steps.size(), std::size_t{2});
        QTRY_COMPARE_WITH_TIMEOUT(dialog.messages.shown.size(), std::size_t{1}, 30000);
        // The buttons come back on before the summary is shown: the box logs a step of its own,
        // and that can only be the fourth.
        QCOMPARE(dialog.steps[2], std::string("start and test on"));
        QVERIFY(!run->Busy());
        QVERIFY2(dialog.statusLog.GetText().find("127.0.0.1:1") != std::string::npos,
                 dialog.statusLog.GetText().c_str());
    }

    void connectionTestWithAnUnreadFieldStartsNothing() {
        dialog.readFails = true;
        run->Test();
        // Unlike Start, Test shows no box for a failed read, and the buttons were not turned off.
        QCOMPARE(dialog.steps, Steps{"read"});
        QVERIFY(!run->Busy());
    }

    // While it waits, this thread's events are handled: the routine's log lines need them.
    void stopAndWaitLetsTheRoutineFinishItsUpdate() {
        // A routine that needs the main thread in order to finish: after the stop it posts a call
        // there, and it ends only once that call has run.
        RoutineFunction logsOnStop = [](ExportJob* job) {
            job->routineState = RoutineRunning;
            while (job->routineState != RoutineStopRequested) {
                QThread::msleep(1);
            }
            std::atomic<bool> logged{false};
            // A queued call runs only when the application object's thread handles events. If
            // StopAndWait merely blocked, both threads would wait for each other until the 30
            // seconds are over. The call may hold logged by reference because the loop below does
            // not leave before the call has set it.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&logged] { logged = true; }, Qt::QueuedConnection);
            while (!logged) {
                QThread::msleep(1);
            }
            job->routineState = RoutineIdle;
            return 0;
        };
        run = std::make_unique<RunControl>(dialog, logsOnStop, session);
        StartRunning();
        run->StopAndWait(std::chrono::seconds(30));
        QVERIFY(!run->WorkerRunning());
        QCOMPARE(run->Job().routineState.load(), RoutineIdle);
    }

    void stopAndWaitGivesUpOnARoutineThatDoesNotStop() {
        routine.holdAfterStop = true;
        StartRunning();
        QElapsedTimer waited;
        waited.start();
        run->StopAndWait(std::chrono::milliseconds(300));
        // The full limit has to pass before StopAndWait gives up. The request stays set and the
        // worker is left running; cleanup lets it go and waits for it.
        QVERIFY(waited.elapsed() >= 300);
        QVERIFY(run->WorkerRunning());
        QCOMPARE(run->Job().routineState.load(), RoutineStopRequested);
    }
};

QTEST_MAIN(RunControlTest)
#include "RunControlTest.moc"
