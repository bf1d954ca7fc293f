#pragma once

#include "MainDlgControls.h"
#include "MainDlgSettings.h"
#include "MessageBox.h"
#include "RunControl.h"
#include "RunExportRoutine.h"
#include "SettingsStore.h"
#include "StatusLogLayout.h"
#include "TerminationSignals.h"
#include "TrayState.h"

#include <QDialog>
#include <QIcon>
#include <functional>
#include <memory>
#include <optional>

class DesktopSession;
class QEventLoop;
class RegistryKeyFactory;
class RoutineLock;
class SecretStore;

// What the main dialog works with: where the settings are kept, the routine Start runs,
// the message box every message goes through, and the desktop's secret store for the FTP
// password (none: the password is stored scrambled with the settings), and the session's
// desktop: the windows to choose from, whether a chosen one can be brought to the front, and
// the notification area (none: the session the program runs in).
struct MainDlgServices {
    RegistryKeyFactory& registry;
    RoutineFunction routine = RunExportRoutine;
    MessageBoxFunction messageBox = ApplicationMessageBox;
    SecretStore* secrets = nullptr;
    DesktopSession* session = nullptr;
    // Held while the routine runs: one routine per user (none: no lock).
    RoutineLock* routineLock = nullptr;
};

// The program's one window: every setting of an export run, the status log, and Start, Stop
// and Exit. Its setting members are those of MainDlgSettings; the constructor loads them.
// Run control and the way into the notification area are classes of their own.
class CMainDlg : public QDialog, private MainDlgSettings, private RunControlDialog {
public:
    explicit CMainDlg(MainDlgServices services);
    // Ends the process at once when an export routine is still running: its thread uses
    // its job and the two text controls, which must not be torn down under it.
    ~CMainDlg() override;

    // Runs the dialog until Exit or Escape ends it; QDialog::Accepted after Exit. Ended from
    // outside (SIGTERM, SIGINT, SIGHUP, the session's end, the application's quit), it stops
    // the routine, saves the settings as Exit does and returns QDialog::Accepted.
    int DoModal();
    // Shows `text` in the program's message box; every message of the dialog comes here.
    MessageAnswer MessageBox(const std::string& text,
                             MessageButtons buttons = MessageButtons::Ok) override;
    // Exchanges the members with the controls: into the controls when `saveAndValidate` is
    // false; otherwise out of them, stopping at the first field that fails (its message
    // shown, the focus moved there) and returning false.
    bool UpdateData(bool saveAndValidate = true) override;

    // Handlers, named after the commands and notifications they answer.
    void OnStart();
    void OnStop();
    void OnTest();
    void OnOK();
    void OnClose();
    void OnTrayOpen();
    void OnTrayStart();
    void OnTrayStop();
    void OnTrayPublishNow();
    void OnTrayOpenLog();
    void OnOpenPublishedPage();
    void OnCopyLink();
    void OnShowLastPicture();
    void OnTrayExit();
    void OnEnableCapture();
    void OnSysCommand(int command);
    // "Start Vellicor when I log in" of the context menu, checked or unchecked.
    void OnAutostart(bool enable);

    // The fields differ from the settings as last loaded or saved.
    bool FieldsChanged();
    // The field of control `id` shows what the settings hold, as the password does once the
    // secret store has handed it out.
    void KeepFieldAsSaved(int id);

    // The setting members as the last exchange left them.
    const MainDlgSettings& Settings() const { return *this; }
    const RunControl& Run() const { return runControl; }
    // The record of the export run that Start fills.
    ExportJob& Job() { return runControl.Job(); }
    const TrayState& Tray() const { return trayState; }
    // The automatic start has been tried, if the settings ask for one.
    bool AutoStartDone() const { return autoStartDone; }
    const QIcon& AppIcon() const { return appIcon; }
    // The controls a run writes into: the upload list and the status log.
    const TextControl& UploadList() override { return controls.UploadList(); }
    TextControl& StatusLog() override { return controls.StatusLog(); }

protected:
    void done(int result) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnInitDialog();
    // The size the dialog had when the settings were last saved, inside the screen and never
    // below the template's.
    void RestoreSize();
    void OnShowWindow();
    // Escape: ends the dialog without saving, asking first when the fields were changed;
    // while a routine runs it is Exit.
    void OnCancel();
    // Asks whether to keep the changed fields when leaving without Exit: Save saves as Exit
    // does once the fields pass Start's checks, Discard leaves without saving, Cancel stays.
    void LeaveWithChanges();
    void OnCommand(int command);

    // What run control asks of the dialog.
    MainDlgSettings& Fields() override { return *this; }
    void SaveSettings() override;
    void EnableRunControls(bool enable) override { controls.EnableRunControls(enable); }
    void EnableStartAndTest(bool enable) override { controls.EnableStartAndTest(enable); }
    void FillExportJob(ExportJob& job, WindowHandle targetWindow) override;
    QWidget* SelectionOwner() override { return this; }
    // After Start: behind the icon, or, where the dialog sits there already, a notification
    // from it.
    void Minimise() override;

    void BindControls() { controls.Bind(); }
    // SIGTERM, SIGINT, SIGHUP or the application's quit: ends the dialog's run from outside.
    void OnQuitRequest();
    // The routine stopped (waiting a while for its update), the settings saved as Exit does.
    void EndedFromOutside();
    // Exit's saving: the controls into the members, then the settings store.
    void SaveAsExit();
    // The notice and the icon's menu follow the dialog's state.
    void ConnectTray();
    // The icon's menu as the buttons stand: Start or Stop, Publish now while a run goes on.
    void UpdateTrayMenu(CTrayIcon& icon);
    void OnHiddenInTray();
    // The button beside the public address, with its menu, enabled while the address passes
    // Start's check.
    void ConnectPublicAddress();
    // The field's address when it passes Start's check; empty otherwise.
    QString PublicAddress() const;
    // The image file of the field, made absolute, while it exists; empty otherwise.
    QString LastPicture() const;
    // The icon's entries that open something, shown while they have it.
    void UpdateLinkItems(CTrayIcon& icon);
    // `target` opened by the desktop's opener; otherwise `failure` with the target shown.
    void OpenWithDesktop(const QString& target, const char* failure);
    // Where the run goes on from, and when its next update comes.
    void ShowPublishingNotice();
    // What the fields show now is what the settings hold.
    void KeepFieldsAsSaved() { savedFields = controls.States(); }

    QIcon appIcon;
    MainDlgServices services;
    std::unique_ptr<DesktopSession> ownSession; // where the services name no session
    DesktopSession& session;
    SettingsStore settingsStore;
    RunControl runControl;
    TrayState trayState;
    MainDlgControls controls{*this};
    MainDlgControls::FieldStates savedFields;
    std::optional<StatusLogLayout> logLayout;
    bool initialised = false;
    bool autoStartDone = false;
    bool escapePressed = false; // went down in this window, not yet up
    bool noticeOnHide = false;  // Start minimised the dialog, which is not yet hidden
    bool ended = false;         // by Exit or Escape
    bool unattended = false;    // no one there to answer a box: texts go to stderr
    TerminationSignals terminationSignals;
    QEventLoop* modalLoop = nullptr;
};
