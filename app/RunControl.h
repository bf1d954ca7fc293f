#pragma once

#include "ExportJob.h"
#include "MainDlgSettings.h"
#include "MessageBox.h"
#include "RoutineLock.h"

#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

class DesktopSession;
class QWidget;
class TextControl;

// The thread procedure of an export run; it gets the address of the run control's job.
using RoutineFunction = std::function<int(ExportJob*)>;

// What run control asks of the window it runs from.
class RunControlDialog {
public:
    // Every message and question of a run goes through here.
    virtual MessageAnswer MessageBox(const std::string& text,
                                     MessageButtons buttons = MessageButtons::Ok) = 0;
    // The controls into the setting members (`saveAndValidate`) or back; false at the first
    // field that fails, its message shown.
    virtual bool UpdateData(bool saveAndValidate = true) = 0;
    // The setting members that UpdateData fills.
    virtual MainDlgSettings& Fields() = 0;
    // The files a run uploads, one a line.
    virtual const TextControl& UploadList() = 0;
    // The settings saved as the store keeps them.
    virtual void SaveSettings() = 0;
    // The setting controls and Start and Test enabled, Stop the other way round.
    virtual void EnableRunControls(bool enable) = 0;
    // Start and Test alone, while a connection test runs.
    virtual void EnableStartAndTest(bool enable) = 0;
    // `job` filled from the members and controls for a run on `targetWindow`.
    virtual void FillExportJob(ExportJob& job, WindowHandle targetWindow) = 0;
    // Where a run and the connection test narrate their steps.
    virtual TextControl& StatusLog() = 0;
    // The owner of the window selection; null for none.
    virtual QWidget* SelectionOwner() = 0;
    // Out of the way once a run has started.
    virtual void Minimise() = 0;

protected:
    ~RunControlDialog() = default;
};

// Start, Stop, Test and Exit's question: the checks before a run, the worker thread of the
// routine and the one of the connection test, and the run's end when the program is ended
// from outside.
class RunControl : public QObject {
public:
    // How long an end from outside waits for the routine to finish its update.
    static constexpr std::chrono::seconds RoutineStopWait{10};

    // `session` lists the windows to choose from and tells whether the desktop lets a chosen
    // window come to the front; `routineLock`, where given, is held while the routine runs.
    RunControl(RunControlDialog& dialog, RoutineFunction routine, DesktopSession& session,
               RoutineLock* routineLock = nullptr);

    // Start's checks in order, each refusal with its message; then the settings saved, the
    // controls off, the job filled, the routine started and the dialog minimised.
    void Start();
    // Asks first; a routine already told to stop is only waited for.
    void Stop();
    // Tries the FTP fields as typed on a thread of its own; the members stay as they were.
    void Test();
    // Exit's question for the routine's state, asked where there is one; true to go on. With
    // the dialog hidden in the notification area, the busy routine's question points to the
    // icon's menu.
    bool ConfirmExit(bool dialogHidden = false);
    // Tells a running routine to stop and waits up to `limit` for it, handling this thread's
    // events meanwhile (the routine's log lines need them).
    void StopAndWait(std::chrono::milliseconds limit = RoutineStopWait);

    // A run has been started since the dialog was made.
    bool Started() const { return worker != nullptr; }
    // The thread of the last run has not returned yet.
    bool WorkerRunning() const { return worker && worker->running; }
    // A routine or a connection test is still at work on a thread of its own.
    bool Busy() const { return WorkerRunning() || (tester && tester->running); }

    // The one record of the export run, filled by Start and read by the routine.
    ExportJob& Job() { return job; }
    const ExportJob& Job() const { return job; }

    // The question Exit asks in `routineState`; none while the run is starting.
    static const char* ExitQuestion(std::int32_t routineState, bool dialogHidden = false);

private:
    // Its thread deletes itself when its work returns; this record of it stays.
    struct WorkerThread {
        std::atomic<bool> running{true};
    };

    // Lets the user choose the window to capture; false when Start is to end.
    bool ChooseTargetWindow(WindowHandle& chosen);
    void StartWorker();
    void StartConnectionTest(const MainDlgSettings& fields);
    void ConnectionTestDone(const std::string& summary);

    RunControlDialog& dialog;
    RoutineFunction routine;
    DesktopSession& session;
    RoutineLock* routineLock;
    ExportJob job;
    std::shared_ptr<WorkerThread> worker; // the run started last
    std::shared_ptr<WorkerThread> tester; // the connection test under way
};
