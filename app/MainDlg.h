#pragma once

#include "ExportJob.h"
#include "ListBoxControl.h"
#include "MainDlgSettings.h"
#include "MessageBox.h"
#include "PublishIndicator.h"
#include "RunExportRoutine.h"
#include "SessionDesktop.h"
#include "SettingsStore.h"
#include "TerminationSignals.h"
#include "TrayIcon.h"

#include <QDialog>
#include <QIcon>
#include <atomic>
#include <functional>
#include <memory>

class QEventLoop;
class QtTextControl;
class RegistryKeyFactory;
class SecretStore;

// The one record of the export run, filled by Start and read by the routine.
extern ExportJob exportJob;

// The thread procedure of an export run; it gets the address of exportJob.
using RoutineFunction = std::function<int(ExportJob*)>;

// What the main dialog works with: where the settings are kept, the routine Start runs,
// the message box every message goes through, and the desktop's secret store for the FTP
// password (none: the password is stored scrambled with the settings), and whether the
// desktop lets a chosen window be brought to the front.
struct MainDlgServices {
    RegistryKeyFactory& registry;
    RoutineFunction routine = RunExportRoutine;
    MessageBoxFunction messageBox = ApplicationMessageBox;
    SecretStore* secrets = nullptr;
    std::function<bool()> canActivateWindows = SessionCanActivateWindows;
};

// The program's one window: every setting of an export run, the status log, and Start, Stop
// and Exit. Its setting members are those of MainDlgSettings; the constructor loads them.
class CMainDlg : public QDialog, public MainDlgSettings {
public:
    explicit CMainDlg(MainDlgServices services);
    // Ends the process at once when an export routine is still running: its thread uses
    // exportJob and the two text controls, which must not be torn down under it.
    ~CMainDlg() override;

    // Runs the dialog until Exit or Escape ends it; QDialog::Accepted after Exit. Ended from
    // outside (SIGTERM, SIGINT, SIGHUP, the session's end, the application's quit), it stops
    // the routine, saves the settings as Exit does and returns QDialog::Accepted.
    int DoModal();
    // Shows `text` in the program's message box; every message of the dialog comes here.
    MessageAnswer MessageBox(const std::string& text, MessageButtons buttons = MessageButtons::Ok);
    // Exchanges the members with the controls: into the controls when `saveAndValidate` is
    // false; otherwise out of them, stopping at the first field that fails (its message
    // shown, the focus moved there) and returning false.
    bool UpdateData(bool saveAndValidate = true);

    // Handlers, named after the commands and notifications they answer.
    void OnStart();
    void OnStop();
    void OnTest();
    void OnOK();
    void OnClose();
    void OnTrayOpen();
    void OnTrayExit();
    void OnEnableCapture();
    void OnSysCommand(int command);
    // "Start Vellicor when I log in" of the context menu, checked or unchecked.
    void OnAutostart(bool enable);

    CTrayIcon trayIcon;
    // The tip, picture and notifications of trayIcon while the dialog sits behind it.
    CPublishIndicator publishIndicator{[this] { return inTray; }};
    bool autoStartDone = false;
    // The run started last; none until the first Start. Its thread deletes itself when the
    // routine returns, this record of it stays.
    struct WorkerThread {
        std::atomic<bool> running{true};
    };
    std::shared_ptr<WorkerThread> workerThread;
    // The connection test under way; none while Test is idle.
    std::shared_ptr<WorkerThread> testThread;
    std::unique_ptr<QtTextControl> uploadListCtrl;
    std::unique_ptr<QtTextControl> statusLogCtrl;
    ListBoxControl animationDepthList;
    ListBoxControl imageDepthList;
    QIcon appIcon;

protected:
    void done(int result) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnInitDialog();
    void OnShowWindow();
    void OnSize();
    void OnTrayNotify(const TrayNotifyEvent& notify);
    // Escape: ends the dialog without saving; while a routine runs it is Exit.
    void OnCancel();
    void OnCommand(int command);

    void BindControls();
    void FillDepthLists();
    MainDlgSettingsControls SettingsControls();
    void EnableControl(int id, bool enable);
    void EnableCaptureControls(bool enable);
    void EnableRunControls(bool enable);
    // The first failing check of Start's settings, or null when they all pass.
    const char* SettingsCheckMessage() const;
    // Lets the user choose the window to capture; false when Start is to end.
    bool ChooseTargetWindow(WindowHandle& chosen);
    void FillExportJob(WindowHandle targetWindow);
    void StartWorker();
    void StartConnectionTest(const MainDlgSettings& fields);
    void OnConnectionTestDone(const std::string& summary);
    // SIGTERM, SIGINT, SIGHUP or the application's quit: ends the dialog's run from outside.
    void OnQuitRequest();
    // The routine stopped (waiting a while for its update), the settings saved as Exit does.
    void EndedFromOutside();
    // Exit's saving: the controls into the members, then the settings store.
    void SaveAsExit();
    // Moves the framed dialog into the screen's available area.
    void KeepOnScreen();
    // Keeps an open box, and the dialog under it, from being minimised out of reach.
    void KeepBoxInView(QWidget& box);

    MainDlgServices services;
    SettingsStore settingsStore;
    bool initialised = false;
    bool minimised = false;
    bool inTray = false;                  // hidden behind the notification-area icon until Open
    bool showNotificationPending = false; // shown, not yet on screen
    bool escapePressed = false;           // went down in this window, not yet up
    bool placementPending = false;        // shown, not yet moved inside the screen
    int placementRetries = 0;             // looks left for the frame
    static constexpr int PlacementRetries = 40;
    bool ended = false;      // by Exit or Escape
    bool unattended = false; // no one there to answer a box: texts go to stderr
    TerminationSignals terminationSignals;
    QEventLoop* modalLoop = nullptr;
};
