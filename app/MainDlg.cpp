#include "MainDlg.h"

#include "AboutDlg.h"
#include "AutostartEntry.h"
#include "ControlIds.h"
#include "DialogBuilder.h"
#include "DialogDataExchange.h"
#include "DialogTemplate.h"
#include "Icons.h"
#include "Menus.h"
#include "QtTextControl.h"
#include "SelectWindowDlg.h"
#include "SettingsTable.h"
#include "StartChecks.h"
#include "StringTable.h"
#include "WindowList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

ExportJob exportJob;

namespace {

// A radio group's row stands for every button of the group.
void EnableSetting(QWidget& dialog, const SettingRow& row, bool enable) {
    if (row.kind != SettingKind::RadioGroup) {
        FindControl<QWidget>(dialog, row.controlId)->setEnabled(enable);
        return;
    }
    for (QAbstractButton* button : FindRadioGroup(dialog, row.controlId)->buttons()) {
        button->setEnabled(enable);
    }
}

// The colour-depth lists, in the order their positions have for the rest of the program
// (which is also their sorted order).
constexpr std::array ColorDepthTexts{
    "2 (4 colors)",  "3 (8 colors)",   "4 (16 colors)",  "5 (32 colors)",
    "6 (64 colors)", "7 (128 colors)", "8 (256 colors)", "auto-detect",
};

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
constexpr const char* IdleExitQuestion = "Are you sure you want to exit the program?";
constexpr const char* AutostartItem = "Start Vellicor when I log in";
constexpr const char* AutostartWriteFailed = "Unable to write the autostart entry ";
constexpr const char* AutostartRemoveFailed = "Unable to remove the autostart entry ";
constexpr const char* EscapeNotSavedNote = "left with Escape; the settings were not saved.";

// How often, and how many times, placement looks again for the window manager's frame.
constexpr std::chrono::milliseconds PlacementRetryInterval{50};

// How long an end from outside waits for the routine to finish its update.
constexpr std::chrono::seconds RoutineStopWait{10};

const char* ExitQuestion(std::int32_t routineState) {
    switch (routineState) {
    case RoutineStopRequested:
        return StoppingExitQuestion;
    case RoutineRunning:
        return RunningExitQuestion;
    case RoutineIdle:
        return IdleExitQuestion;
    default: // starting: the routine is about to take over, nothing to warn about
        return nullptr;
    }
}

} // namespace

CMainDlg::CMainDlg(MainDlgServices services)
    : appIcon(LoadIconResource(IconApplication)), services(std::move(services)),
      settingsStore(
          this->services.registry, *this, [this](const std::string& text) { MessageBox(text); },
          this->services.secrets) {
    BuildDialog(*this, *FindDialogTemplate(DialogMain));
    connect(FindControl<QPushButton>(*this, IdStart), &QPushButton::clicked, this,
            &CMainDlg::OnStart);
    connect(FindControl<QPushButton>(*this, IdStop), &QPushButton::clicked, this,
            &CMainDlg::OnStop);
    connect(FindControl<QPushButton>(*this, IdExit), &QPushButton::clicked, this, &CMainDlg::OnOK);
    connect(FindControl<QPushButton>(*this, IdTest), &QPushButton::clicked, this,
            &CMainDlg::OnTest);
    connect(FindControl<QCheckBox>(*this, IdCaptureEnabled), &QCheckBox::clicked, this,
            &CMainDlg::OnEnableCapture);
    // Sees every window's minimise, the boxes' included (see KeepBoxInView).
    qApp->installEventFilter(this);
    // Ended from outside, the program saves as Exit does, without a question (see DoModal).
    connect(&terminationSignals, &TerminationSignals::Received, this, &CMainDlg::OnQuitRequest);
    // The session is ending: save now, without a box, since the session manager blocks the
    // user's input meanwhile.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] {
        const bool wasUnattended = unattended;
        unattended = true;
        SaveAsExit();
        unattended = wasUnattended;
    });
    settingsStore.LoadSettings();
}

CMainDlg::~CMainDlg() {
    // A connection test writes into the status log as the routine does.
    if ((workerThread && workerThread->running) || (testThread && testThread->running)) {
        std::fflush(nullptr);
        std::_Exit(EXIT_SUCCESS);
    }
}

int CMainDlg::DoModal() {
    // The dialog is the program: a message box closed while the dialog sits hidden in the
    // notification area must not end it.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // QDialog::exec would end when the dialog hides itself into the notification area.
    QEventLoop loop;
    modalLoop = &loop;
    setResult(Rejected);
    show();
    const int result = loop.exec(QEventLoop::DialogExec);
    modalLoop = nullptr;
    if (!ended) {
        // Not Exit or Escape: a termination signal, the end of the session, or the
        // application told to quit.
        EndedFromOutside();
        return Accepted;
    }
    return result;
}

void CMainDlg::OnQuitRequest() {
    if (unattended) {
        return;
    }
    // From now on no box waits for an answer: the open ones close unanswered (No), and the
    // dialog's run ends once they have.
    unattended = true;
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QDialog*>(window);
            box != nullptr && box != this && box->isModal() && box->isVisible()) {
            box->reject();
        }
    }
    if (modalLoop != nullptr) {
        modalLoop->exit(Accepted);
    } else {
        EndedFromOutside();
    }
}

void CMainDlg::EndedFromOutside() {
    unattended = true;
    // What was typed before the end came is in the fields before they are read.
    QCoreApplication::processEvents();
    setEnabled(false);
    if (workerThread && workerThread->running) {
        if (exportJob.routineState != RoutineIdle) {
            exportJob.routineState = RoutineStopRequested;
        }
        // The routine finishes the update it is busy with; its log lines need this thread.
        QDeadlineTimer deadline(RoutineStopWait);
        while (workerThread->running && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(5);
        }
    }
    SaveAsExit();
}

void CMainDlg::SaveAsExit() {
    UpdateData(true);
    // The desktop's secret store may take a while to take the password.
    const bool writesSecretStore = services.secrets != nullptr;
    if (writesSecretStore) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    settingsStore.SaveSettings(SettingsControls());
    if (writesSecretStore) {
        QApplication::restoreOverrideCursor();
    }
}

void CMainDlg::done(int result) {
    ended = true;
    QDialog::done(result);
    if (modalLoop != nullptr) {
        modalLoop->exit(result);
    }
}

MessageAnswer CMainDlg::MessageBox(const std::string& text, MessageButtons buttons) {
    if (unattended) {
        // No one is there to answer: the text goes where a terminal or the session's log
        // keeps it.
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                     text.c_str());
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }
    return services.messageBox(*this, text, buttons);
}

bool CMainDlg::UpdateData(bool saveAndValidate) {
    BindControls();
    DialogDataExchange dx(*this, saveAndValidate,
                          [this](const std::string& text) { MessageBox(text); });
    return dx.ExchangeSettings(*this);
}

void CMainDlg::BindControls() {
    if (uploadListCtrl) {
        return;
    }
    auto& uploadEdit = *FindControl<QPlainTextEdit>(*this, IdUploadList);
    QtTextControl::SetUpUploadList(uploadEdit);
    uploadListCtrl = std::make_unique<QtTextControl>(uploadEdit);
    auto& statusEdit = *FindControl<QPlainTextEdit>(*this, IdStatusLog);
    QtTextControl::SetUpStatusLog(statusEdit);
    statusLogCtrl = std::make_unique<QtTextControl>(statusEdit);
    animationDepthList.Attach(*FindControl<QListWidget>(*this, IdAnimationDepth));
    imageDepthList.Attach(*FindControl<QListWidget>(*this, IdImageDepth));
}

void CMainDlg::OnInitDialog() {
    UpdateData(false);
    // The About item of the system menu is offered by contextMenuEvent.
    setWindowIcon(appIcon);
    EnableControl(IdStop, false);
    autoStartDone = false;
    FillDepthLists();
    settingsStore.LoadListSettings(SettingsControls());
    workerThread.reset();
    EnableCaptureControls(captureEnabled == 1);
    FindControl<QWidget>(*this, IdCaptureFile)->setFocus(Qt::OtherFocusReason);
}

void CMainDlg::FillDepthLists() {
    for (ListBoxControl* list : {&imageDepthList, &animationDepthList}) {
        for (const char* text : ColorDepthTexts) {
            list->AddString(text);
        }
    }
    imageDepthList.SetCurSel(AutoDetectDepthIndex);
    animationDepthList.SetCurSel(AutoDetectDepthIndex);
}

MainDlgSettingsControls CMainDlg::SettingsControls() {
    BindControls();
    return {imageDepthList, animationDepthList, *uploadListCtrl};
}

void CMainDlg::EnableControl(int id, bool enable) {
    FindControl<QWidget>(*this, id)->setEnabled(enable);
}

void CMainDlg::EnableCaptureControls(bool enable) {
    for (const SettingRow* row : SettingsInEnableOrder()) {
        if (row->group == RunGroup::Capture) {
            EnableSetting(*this, *row, enable);
        }
    }
}

void CMainDlg::EnableRunControls(bool enable) {
    for (const SettingRow* row : SettingsInEnableOrder()) {
        if (row->group != RunGroup::Mode) {
            EnableSetting(*this, *row, enable);
        }
    }
    EnableControl(IdStart, enable);
    EnableControl(IdTest, enable);
    EnableControl(IdStop, !enable);
    for (const SettingRow* row : SettingsInEnableOrder()) {
        if (row->group == RunGroup::Mode) {
            EnableSetting(*this, *row, enable);
        }
    }
}

const char* CMainDlg::SettingsCheckMessage() const {
    return ::SettingsCheckMessage(*this);
}

bool CMainDlg::ChooseTargetWindow(WindowHandle& chosen) {
    CollectWindows();
    CSelectWindowDlg selection(this);
    selection.titles = windowList.titles;
    selection.handles = windowList.handles;
    selection.selectedIndex = -1;
    for (int i = 0; i < windowList.count; ++i) {
        if (exportJob.targetWindow != 0 &&
            windowList.handles[static_cast<std::size_t>(i)] == exportJob.targetWindow) {
            selection.selectedIndex = i;
            break;
        }
    }
    if (selection.DoModal() != QDialog::Accepted) {
        return false;
    }
    if (selection.selectedIndex < 0 || selection.selectedIndex >= windowList.count) {
        MessageBox(NoSelectionMessage);
        return false;
    }
    chosen = windowList.handles[static_cast<std::size_t>(selection.selectedIndex)];
    return true;
}

void CMainDlg::FillExportJob(WindowHandle targetWindow) {
    ::FillExportJob(exportJob, *this, SettingsControls(), *statusLogCtrl, targetWindow);
    // Written before the worker starts, as every other field.
    exportJob.updateOutcomes = &publishIndicator.Outcomes();
}

void CMainDlg::StartWorker() {
    auto worker = std::make_shared<WorkerThread>();
    QThread* thread = QThread::create([routine = services.routine, worker] {
        routine(&exportJob);
        worker->running = false;
    });
    thread->setStackSize(RoutineStackSize);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::NormalPriority);
    workerThread = std::move(worker);
}

void CMainDlg::OnStart() {
    if (!UpdateData(true)) {
        MessageBox(UnableToRetrieveMessage);
        return;
    }
    if (const char* message = SettingsCheckMessage()) {
        MessageBox(message);
        return;
    }
    WindowHandle targetWindow = 0;
    const bool wantsActivation = captureEnabled == 1 && activateBeforeCapture == 1;
    const bool cannotActivate = wantsActivation && !services.canActivateWindows();
    if (cannotActivate) {
        // The run goes on with the whole screen; the setting stays as the user chose it.
        MessageBox(NoWindowActivationText);
    }
    if (wantsActivation && !cannotActivate && !ChooseTargetWindow(targetWindow)) {
        return;
    }
    if (exportJob.routineState != RoutineIdle) {
        MessageBox(AlreadyRunningMessage);
        return;
    }
    // A run's settings are kept from its start: what is typed for it is not lost with the
    // program.
    settingsStore.SaveSettings(SettingsControls());
    EnableRunControls(false);
    FillExportJob(targetWindow);
    if (cannotActivate) {
        exportJob.activateBeforeCapture = 0;
    }
    StartWorker();
    showMinimized();
}

void CMainDlg::OnTest() {
    if (testThread) {
        return;
    }
    // The fields as they stand now, whether saved or not; the members stay as they were.
    const MainDlgSettings kept = *this;
    const bool read = UpdateData(true);
    const MainDlgSettings fields = *this;
    static_cast<MainDlgSettings&>(*this) = kept;
    if (!read) {
        return;
    }
    EnableControl(IdStart, false);
    EnableControl(IdTest, false);
    StartConnectionTest(fields);
}

void CMainDlg::StartConnectionTest(const MainDlgSettings& fields) {
    auto worker = std::make_shared<WorkerThread>();
    QPointer<CMainDlg> dialog(this);
    QThread* thread = QThread::create([fields, worker, dialog, log = statusLogCtrl.get()] {
        const std::string summary = RunConnectionTest(fields, *log);
        worker->running = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [dialog, summary] {
                if (dialog) {
                    dialog->OnConnectionTestDone(summary);
                }
            },
            Qt::QueuedConnection);
    });
    thread->setStackSize(RoutineStackSize);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    testThread = std::move(worker);
    thread->start(QThread::NormalPriority);
}

void CMainDlg::OnConnectionTestDone(const std::string& summary) {
    testThread.reset();
    // Start stayed disabled while the test ran: no routine began meanwhile.
    EnableControl(IdStart, true);
    EnableControl(IdTest, true);
    MessageBox(summary);
}

void CMainDlg::OnStop() {
    if (!workerThread) {
        return;
    }
    if (exportJob.routineState == RoutineStopRequested) {
        MessageBox(WillStopMessage);
        return;
    }
    if (MessageBox(SureStopQuestion, MessageButtons::YesNo) != MessageAnswer::Yes) {
        return;
    }
    exportJob.routineState = RoutineStopRequested;
    EnableRunControls(true);
}

void CMainDlg::OnOK() {
    const char* question = ExitQuestion(exportJob.routineState);
    if (question != nullptr && MessageBox(question, MessageButtons::YesNo) != MessageAnswer::Yes) {
        return;
    }
    SaveAsExit();
    if (UpdateData(true)) {
        QDialog::accept();
    }
}

void CMainDlg::OnClose() {
    OnOK();
}

void CMainDlg::OnTrayOpen() {
    inTray = false;
    showNormal();
    raise();
    activateWindow();
    publishIndicator.Detach();
    trayIcon.RemoveIcon();
}

void CMainDlg::OnTrayExit() {
    OnOK();
}

void CMainDlg::OnEnableCapture() {
    captureEnabled = captureEnabled == 1 ? 0 : 1;
    EnableCaptureControls(captureEnabled == 1);
}

void CMainDlg::OnSysCommand(int command) {
    if ((command & 0xFFF0) == IdmAboutBox) {
        CAboutDlg about(this);
        about.DoModal();
    }
}

void CMainDlg::OnShowWindow() {
    if (autoStart == 1 && !autoStartDone) {
        OnStart();
        autoStartDone = true;
    }
}

void CMainDlg::OnSize() {
    if (autoStart == 1 && !autoStartDone) {
        return;
    }
    const int icon = exportJob.routineState == RoutineIdle ? IconIdle : IconApplication;
    // Without a notification area a hidden dialog could never be brought back: it stays
    // minimised on the taskbar.
    if (trayIcon.AddIcon(this, icon, QString::fromUtf8(TrayTip), TrayIconId) == 0) {
        return;
    }
    trayIcon.AttachMenu(MenuTray);
    publishIndicator.Attach(trayIcon);
    // Hidden once the minimising is over: a window is shown again at its end.
    inTray = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (inTray) {
                hide();
            }
        },
        Qt::QueuedConnection);
}

void CMainDlg::OnTrayNotify(const TrayNotifyEvent& notify) {
    trayIcon.HandleNotify(notify.identifier, notify.mouseMessage);
}

void CMainDlg::OnCommand(int command) {
    if (command == CommandTrayOpen) {
        OnTrayOpen();
    } else if (command == CommandTrayExit) {
        OnTrayExit();
    }
}

bool CMainDlg::event(QEvent* event) {
    if (event->type() == TrayNotifyEventType) {
        OnTrayNotify(static_cast<const TrayNotifyEvent&>(*event));
        return true;
    }
    if (event->type() == CommandEventType) {
        OnCommand(static_cast<const CommandEvent&>(*event).command);
        return true;
    }
    return QDialog::event(event);
}

void CMainDlg::showEvent(QShowEvent* event) {
    if (!initialised) {
        initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
    // The automatic start waits until the dialog is on screen: a window minimised while the
    // window manager is still putting it up comes back restored and is then minimised anew,
    // which would look like a second minimise.
    if (!event->spontaneous()) {
        showNotificationPending = true;
        placementPending = true;
        placementRetries = PlacementRetries;
        windowHandle()->removeEventFilter(this);
        windowHandle()->installEventFilter(this);
    }
}

bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == qApp) {
        // The application told to quit, as the session manager does at the session's end:
        // Qt would first send every window a close request, which here asks Exit's question.
        OnQuitRequest();
        return true;
    }
    if (event->type() == QEvent::KeyRelease && escapePressed) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() && widget != nullptr &&
            widget->window() == this) {
            escapePressed = false;
            OnCancel();
            return true;
        }
    }
    if (event->type() == QEvent::WindowStateChange && watched != this) {
        auto* window = qobject_cast<QWidget*>(watched);
        if (window != nullptr && window->isWindow() && window->isModal() && window->isMinimized()) {
            KeepBoxInView(*window);
        }
    }
    if (watched == windowHandle() && event->type() == QEvent::Expose && showNotificationPending &&
        windowHandle()->isExposed()) {
        showNotificationPending = false;
        QMetaObject::invokeMethod(this, &CMainDlg::KeepOnScreen, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, &CMainDlg::OnShowWindow, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void CMainDlg::keyPressEvent(QKeyEvent* event) {
    if (!event->matches(QKeySequence::Cancel)) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Escape acts when it is let go, and only after it went down here: a key held down
    // elsewhere, or left down when another window closed on it, repeats into whichever window
    // has the focus next, this one even as it opens.
    if (!event->isAutoRepeat()) {
        escapePressed = true;
    }
    event->accept();
}

void CMainDlg::OnCancel() {
    // While a routine runs, Escape is Exit: its question first, then the settings saved.
    if (exportJob.routineState != RoutineIdle) {
        OnOK();
        return;
    }
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 EscapeNotSavedNote);
    QDialog::reject();
}

void CMainDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        escapePressed = false;
    }
    if (event->type() != QEvent::WindowStateChange) {
        return;
    }
    const bool nowMinimised = (windowState() & Qt::WindowMinimized) != 0;
    // A hidden window is not minimised by anyone; the window manager may still report the
    // minimise that came before the hiding.
    const bool justMinimised = nowMinimised && !minimised && isVisible();
    minimised = nowMinimised;
    if (!justMinimised) {
        return;
    }
    if (QWidget* box = QApplication::activeModalWidget(); box != nullptr && box != this) {
        KeepBoxInView(*box);
        return;
    }
    if (event->spontaneous() && showNotificationPending) {
        // Not the user: the window manager put the window back up minimised, as the dialog
        // was when it hid itself. Open means the restored dialog.
        QMetaObject::invokeMethod(this, &QWidget::showNormal, Qt::QueuedConnection);
        return;
    }
    OnSize();
}

void CMainDlg::KeepOnScreen() {
    // Centred before the window manager framed it, the dialog does not know its title bar
    // yet: on a small screen, or a large scale factor, that bar can end up above the screen.
    // The frame is known once the window manager has put it around the window, which may be
    // after the window is first on screen: until then every move looks again, and so does a
    // short retry (a frame that never comes, as without a window manager, ends it).
    const QScreen* display = screen();
    const QRect frame = frameGeometry();
    if (!placementPending || display == nullptr || !isVisible() || isMinimized()) {
        return;
    }
    if (frame == geometry()) {
        if (placementRetries > 0) {
            --placementRetries;
            QTimer::singleShot(PlacementRetryInterval, this, &CMainDlg::KeepOnScreen);
        }
        return;
    }
    placementPending = false;
    const QRect area = display->availableGeometry();
    // Where the whole frame cannot fit, its top-left corner stays on the screen.
    const QPoint inside(
        std::max(area.left(), std::min(frame.left(), area.left() + area.width() - frame.width())),
        std::max(area.top(), std::min(frame.top(), area.top() + area.height() - frame.height())));
    if (inside != frame.topLeft()) {
        move(inside);
    }
}

void CMainDlg::KeepBoxInView(QWidget& box) {
    // A box waits for an answer and blocks every other window of the program, the icon in the
    // notification area included: minimised with the dialog (the window manager takes a
    // box's owner along), it could never be answered. Both come back instead.
    QMetaObject::invokeMethod(
        this,
        [this, box = QPointer<QWidget>(&box)] {
            if (!inTray && isMinimized()) {
                showNormal();
            }
            if (box && box->isMinimized()) {
                box->showNormal();
            }
            if (box) {
                box->raise();
                box->activateWindow();
            }
        },
        Qt::QueuedConnection);
}

void CMainDlg::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    KeepOnScreen();
}

void CMainDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    OnClose();
}

void CMainDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const std::string_view aboutText = LoadStringResource(StringAboutItem);
    const QAction* about = aboutText.empty()
                               ? nullptr
                               : menu.addAction(QString::fromUtf8(
                                     aboutText.data(), static_cast<qsizetype>(aboutText.size())));
    QAction* autostart = menu.addAction(QString::fromUtf8(AutostartItem));
    autostart->setCheckable(true);
    autostart->setChecked(AutostartEntry::Exists());
    const QAction* chosen = menu.exec(event->globalPos());
    if (chosen == nullptr) {
        return;
    }
    if (chosen == about) {
        OnSysCommand(IdmAboutBox);
    } else if (chosen == autostart) {
        OnAutostart(autostart->isChecked());
    }
}

void CMainDlg::OnAutostart(bool enable) {
    const bool done = enable ? AutostartEntry::Write(QCoreApplication::applicationFilePath())
                             : AutostartEntry::Remove();
    if (!done) {
        MessageBox((enable ? AutostartWriteFailed : AutostartRemoveFailed) +
                   AutostartEntry::Path().toStdString());
    }
}
