#include "RunControl.h"

#include "RunExportRoutine.h"
#include "SelectWindowDlg.h"
#include "SessionDesktop.h"
#include "SettingsStore.h"
#include "StartChecks.h"
#include "StartFolderCheck.h"
#include "WindowList.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>

namespace {

constexpr unsigned RoutineStackSize = 4'000'000;

constexpr const char* UnableToRetrieveMessage = "Unable to retrieve data entered in dialog.";
constexpr const char* NoSelectionMessage = "No selection made.";
constexpr const char* AlreadyRunningMessage = "Export routine already running.";
constexpr const char* WillStopMessage = "The export routine will stop as soon as it has finished "
                                        "the current export process.\nPlease wait...";
constexpr const char* SureStopQuestion = "Are you sure you want to stop the export routine?";
constexpr const char* StoppingExitQuestion =
    "The export routine has been told to stop its exporting activities, but hasn't finished "
    "yet. It is recommended that you wait till the routine has finished.\nDo you still want to "
    "exit the program?";
constexpr const char* RunningExitQuestion =
    "The export routine is still busy. It is recommended that you stop the routine by clicking "
    "the Stop button.\nDo you still want to exit the program?";
constexpr const char* HiddenRunningExitQuestion =
    "The export routine is still busy. It is recommended that you stop the routine by choosing "
    "Stop in the menu of the notification-area icon.\nDo you still want to exit the program?";
constexpr const char* IdleExitQuestion = "Are you sure you want to exit the program?";

// Runs `work` on a thread of its own, which deletes itself when `work` returns.
void StartThread(std::function<void()> work) {
    QThread* thread = QThread::create(std::move(work));
    thread->setStackSize(RoutineStackSize);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::NormalPriority);
}

} // namespace

RunControl::RunControl(RunControlDialog& dialog, RoutineFunction routine, DesktopSession& session,
                       RoutineLock* routineLock)
    : dialog(dialog), routine(std::move(routine)), session(session), routineLock(routineLock) {}

const char* RunControl::ExitQuestion(std::int32_t routineState, bool dialogHidden) {
    switch (routineState) {
    case RoutineStopRequested:
        return StoppingExitQuestion;
    case RoutineRunning:
        return dialogHidden ? HiddenRunningExitQuestion : RunningExitQuestion;
    case RoutineIdle:
        return IdleExitQuestion;
    default: // starting: the routine is about to take over, nothing to warn about
        return nullptr;
    }
}

void RunControl::Start() {
    if (!dialog.UpdateData(true)) {
        dialog.MessageBox(UnableToRetrieveMessage);
        return;
    }
    const MainDlgSettings& fields = dialog.Fields();
    if (const char* message = SettingsCheckMessage(fields)) {
        dialog.MessageBox(message);
        return;
    }
    if (const std::string message = StartFolderCheck(fields); !message.empty()) {
        dialog.MessageBox(message);
        return;
    }
    if (const char* message = SettingsStore::UploadListRefusal(dialog.UploadList())) {
        dialog.MessageBox(message);
        return;
    }
    WindowHandle targetWindow = 0;
    const bool wantsActivation = fields.captureEnabled == 1 && fields.activateBeforeCapture == 1;
    const bool cannotActivate = wantsActivation && !session.SessionCanActivateWindows();
    if (cannotActivate) {
        // The run goes on with the whole screen; the setting stays as the user chose it.
        dialog.MessageBox(NoWindowActivationText);
    }
    if (wantsActivation && !cannotActivate && !ChooseTargetWindow(targetWindow)) {
        return;
    }
    if (job.routineState != RoutineIdle) {
        dialog.MessageBox(AlreadyRunningMessage);
        return;
    }
    if (std::int64_t holder = 0; routineLock && !routineLock->Acquire(holder)) {
        dialog.MessageBox(RoutineLock::AlreadyRunningMessage(holder));
        return;
    }
    // A run's settings are kept from its start: what is typed for it is not lost with the
    // program.
    dialog.SaveSettings();
    dialog.EnableRunControls(false);
    dialog.FillExportJob(job, targetWindow);
    if (cannotActivate) {
        job.activateBeforeCapture = 0;
    }
    StartWorker();
    dialog.Minimise();
}

bool RunControl::ChooseTargetWindow(WindowHandle& chosen) {
    const WindowList windows = CollectWindows(session);
    CSelectWindowDlg selection(session, dialog.SelectionOwner());
    selection.titles = windows.titles;
    selection.handles = windows.handles;
    selection.selectedIndex = -1;
    for (int i = 0; i < windows.count; ++i) {
        if (job.targetWindow != 0 &&
            windows.handles[static_cast<std::size_t>(i)] == job.targetWindow) {
            selection.selectedIndex = i;
            break;
        }
    }
    if (selection.DoModal() != QDialog::Accepted) {
        return false;
    }
    if (selection.selectedIndex < 0 || selection.selectedIndex >= windows.count) {
        dialog.MessageBox(NoSelectionMessage);
        return false;
    }
    chosen = windows.handles[static_cast<std::size_t>(selection.selectedIndex)];
    return true;
}

void RunControl::StartWorker() {
    auto record = std::make_shared<WorkerThread>();
    StartThread([routine = routine, job = &job, record, lock = routineLock] {
        routine(job);
        if (lock) {
            lock->Release();
        }
        record->running = false;
    });
    worker = std::move(record);
}

void RunControl::Stop() {
    if (!worker) {
        return;
    }
    if (job.routineState == RoutineStopRequested) {
        dialog.MessageBox(WillStopMessage);
        return;
    }
    if (dialog.MessageBox(SureStopQuestion, MessageButtons::YesNo) != MessageAnswer::Yes) {
        return;
    }
    job.routineState = RoutineStopRequested;
    dialog.EnableRunControls(true);
}

void RunControl::Test() {
    if (tester) {
        return;
    }
    // The fields as they stand now, whether saved or not; the members stay as they were.
    MainDlgSettings& members = dialog.Fields();
    const MainDlgSettings kept = members;
    const bool read = dialog.UpdateData(true);
    const MainDlgSettings fields = members;
    members = kept;
    if (!read) {
        return;
    }
    dialog.EnableStartAndTest(false);
    StartConnectionTest(fields);
}

void RunControl::StartConnectionTest(const MainDlgSettings& fields) {
    auto record = std::make_shared<WorkerThread>();
    tester = record;
    StartThread([fields, record, self = QPointer<RunControl>(this), log = &dialog.StatusLog()] {
        const std::string summary = RunConnectionTest(fields, *log);
        record->running = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, summary] {
                if (self) {
                    self->ConnectionTestDone(summary);
                }
            },
            Qt::QueuedConnection);
    });
}

void RunControl::ConnectionTestDone(const std::string& summary) {
    tester.reset();
    // Start stayed disabled while the test ran: no routine began meanwhile.
    dialog.EnableStartAndTest(true);
    dialog.MessageBox(summary);
}

bool RunControl::ConfirmExit(bool dialogHidden) {
    const char* question = ExitQuestion(job.routineState, dialogHidden);
    return question == nullptr ||
           dialog.MessageBox(question, MessageButtons::YesNo) == MessageAnswer::Yes;
}

void RunControl::StopAndWait(std::chrono::milliseconds limit) {
    if (!WorkerRunning()) {
        return;
    }
    if (job.routineState != RoutineIdle) {
        job.routineState = RoutineStopRequested;
    }
    // The routine finishes the update it is busy with; its log lines need this thread.
    QDeadlineTimer deadline(limit);
    while (worker->running && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
}
