#include "MainDlg.h"

#include "AboutDlg.h"
#include "AutostartEntry.h"
#include "ControlIds.h"
#include "DialogBuilder.h"
#include "DialogDataExchange.h"
#include "DialogTemplate.h"
#include "Icons.h"
#include "LocalProbe.h"
#include "Menus.h"
#include "StartChecks.h"
#include "StringTable.h"
#include "SystemSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* AutostartItem = "Start Vellicor when I log in";
constexpr const char* AutostartWriteFailed = "Unable to write the autostart entry ";
constexpr const char* AutostartRemoveFailed = "Unable to remove the autostart entry ";
} // namespace

CMainDlg::CMainDlg(MainDlgServices services)
    : appIcon(LoadIconResource(IconApplication)), services(std::move(services)),
      ownSession(this->services.session ? nullptr : std::make_unique<SystemSession>()),
      session(this->services.session ? *this->services.session : *ownSession),
      settingsStore(
          this->services.registry, *this, [this](const std::string& text) { MessageBox(text); },
          this->services.secrets),
      runControl(*this, this->services.routine, session, this->services.routineLock),
      trayState(
          *this, session, [this] { return autoStart == 1 && !autoStartDone; },
          [this] { return runControl.Job().routineState == RoutineIdle; }) {
    BuildDialog(*this, *FindDialogTemplate(DialogMain));
    logLayout.emplace(*this);
    setSizeGripEnabled(true);
    connect(FindControl<QPushButton>(*this, IdStart), &QPushButton::clicked, this,
            &CMainDlg::OnStart);
    connect(FindControl<QPushButton>(*this, IdStop), &QPushButton::clicked, this,
            &CMainDlg::OnStop);
    connect(FindControl<QPushButton>(*this, IdExit), &QPushButton::clicked, this, &CMainDlg::OnOK);
    connect(FindControl<QPushButton>(*this, IdTest), &QPushButton::clicked, this,
            &CMainDlg::OnTest);
    connect(FindControl<QCheckBox>(*this, IdCaptureEnabled), &QCheckBox::clicked, this,
            &CMainDlg::OnEnableCapture);
    ConnectTray();
    ConnectPublicAddress();
    // Sees every window's minimise, the boxes' included (see TrayState::KeepBoxInView).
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
    RestoreSize();
}

void CMainDlg::RestoreSize() {
    if (windowWidth <= 0 || windowHeight <= 0) {
        return;
    }
    QSize size = QSize(windowWidth, windowHeight).expandedTo(minimumSize());
    if (const QScreen* display = screen()) {
        size = size.boundedTo(display->availableGeometry().size()).expandedTo(minimumSize());
    }
    resize(size);
}

CMainDlg::~CMainDlg() {
    // A connection test writes into the status log as the routine does.
    if (runControl.Busy()) {
        // Nothing unwinds the test's thread: its probe goes here.
        LocalProbe::RemoveAll();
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
    runControl.StopAndWait();
    SaveAsExit();
}

void CMainDlg::SaveAsExit() {
    UpdateData(true);
    // The desktop's secret store may take a while to take the password.
    const bool writesSecretStore = services.secrets != nullptr;
    if (writesSecretStore) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    SaveSettings();
    if (writesSecretStore) {
        QApplication::restoreOverrideCursor();
    }
}

void CMainDlg::SaveSettings() {
    windowWidth = width();
    windowHeight = height();
    settingsStore.SaveSettings(controls.SettingsControls());
    KeepFieldsAsSaved();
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

void CMainDlg::OnInitDialog() {
    UpdateData(false);
    // The About item of the system menu is offered by contextMenuEvent.
    setWindowIcon(appIcon);
    controls.EnableControl(IdStop, false);
    autoStartDone = false;
    controls.FillDepthLists();
    settingsStore.LoadListSettings(controls.SettingsControls());
    controls.EnableCaptureControls(captureEnabled == 1);
    KeepFieldsAsSaved();
    FindControl<QWidget>(*this, IdCaptureFile)->setFocus(Qt::OtherFocusReason);
}

void CMainDlg::FillExportJob(ExportJob& job, WindowHandle targetWindow) {
    ::FillExportJob(job, *this, controls.SettingsControls(), controls.StatusLog(), targetWindow);
    // Written before the worker starts, as every other field.
    job.updateOutcomes = &trayState.Indicator().Outcomes();
    job.publishNow = false;
}

void CMainDlg::OnStart() {
    runControl.Start();
}

void CMainDlg::OnTest() {
    runControl.Test();
}

void CMainDlg::OnStop() {
    runControl.Stop();
}

void CMainDlg::OnOK() {
    if (!runControl.ConfirmExit(trayState.InTray())) {
        return;
    }
    // The fields are read twice, and both reads stay: SaveAsExit, shared with the end from
    // outside, saves what it read up to the first field that fails; this second read decides
    // whether Exit ends the dialog, so that field's message shows a second time and the
    // dialog stays open on it. One read would change what a refused Exit saves or says.
    SaveAsExit();
    if (UpdateData(true)) {
        QDialog::accept();
    }
}

void CMainDlg::OnClose() {
    // Closed with changes while idle, the question is whether to keep them, not whether to
    // leave.
    if (runControl.Job().routineState == RoutineIdle && FieldsChanged()) {
        LeaveWithChanges();
        return;
    }
    OnOK();
}

void CMainDlg::OnTrayOpen() {
    trayState.Open();
}

void CMainDlg::OnTrayExit() {
    OnOK();
}

void CMainDlg::OnEnableCapture() {
    captureEnabled = captureEnabled == 1 ? 0 : 1;
    controls.EnableCaptureControls(captureEnabled == 1);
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

void CMainDlg::OnCommand(int command) {
    switch (command) {
    case CommandTrayOpen:
        OnTrayOpen();
        break;
    case CommandTrayStart:
        OnTrayStart();
        break;
    case CommandTrayStop:
        OnTrayStop();
        break;
    case CommandTrayPublishNow:
        OnTrayPublishNow();
        break;
    case CommandTrayOpenLog:
        OnTrayOpenLog();
        break;
    case CommandOpenPublishedPage:
        OnOpenPublishedPage();
        break;
    case CommandCopyLink:
        OnCopyLink();
        break;
    case CommandShowLastPicture:
        OnShowLastPicture();
        break;
    case CommandTrayExit:
        OnTrayExit();
        break;
    default:
        break;
    }
}

bool CMainDlg::event(QEvent* event) {
    if (event->type() == TrayNotifyEventType) {
        trayState.Notify(static_cast<const TrayNotifyEvent&>(*event));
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
    if (!event->spontaneous()) {
        trayState.Shown();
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
            trayState.KeepBoxInView(*window);
        }
    }
    if (watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed() && trayState.ExposedAfterShow()) {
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

void CMainDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        escapePressed = false;
    }
    if (event->type() == QEvent::WindowStateChange) {
        trayState.WindowStateChanged(event->spontaneous());
    }
}

void CMainDlg::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    trayState.Moved();
}

void CMainDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    logLayout->Apply(size());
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
