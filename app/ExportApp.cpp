#include "ExportApp.h"

#include "Icons.h"
#include "MainDlg.h"
#include "PasswordField.h"
#include "PosixRoutineLock.h"
#include "ProgramLogLines.h"
#include "QtRegistryKey.h"
#include "QtSecretStore.h"
#include "RunExportRoutine.h"
#include "SessionPlatform.h"
#include "SingleInstance.h"
#include "SystemSession.h"
#include "VersionRecord.h"

#include <QWindow>

// The version record, kept in the executable as a note.
[[gnu::used, gnu::section(".note.package")]] alignas(4) constexpr VersionNote versionNote;

namespace {

// Minimises the dialog once it is first on screen, as the user's minimise would: a window
// minimised before the window manager has put it up would come back restored.
class MinimizeWhenShown : public QObject {
public:
    explicit MinimizeWhenShown(CMainDlg& dialog) : QObject(&dialog), dialog(dialog) {
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog && event->type() == QEvent::Show && !event->spontaneous()) {
            dialog.removeEventFilter(this);
            dialog.windowHandle()->installEventFilter(this);
        } else if (watched == dialog.windowHandle() && event->type() == QEvent::Expose &&
                   dialog.windowHandle()->isExposed()) {
            dialog.windowHandle()->removeEventFilter(this);
            QMetaObject::invokeMethod(&dialog, &QWidget::showMinimized, Qt::QueuedConnection);
        }
        return false;
    }

private:
    CMainDlg& dialog;
};

} // namespace

CExportApp::CExportApp(int& argc, char** argv) : QApplication(argc, argv) {
    // No application name of our own: Qt's default, the executable's file name, is the title.
    setApplicationVersion(QString::fromUtf8(versionRecordDotted));
    setWindowIcon(LoadIconResource(IconApplication));
    // Lets the desktop match the windows to the installed desktop entry and its icon.
    setDesktopFileName(QStringLiteral("vellicor"));
}

bool CExportApp::InitInstance(bool minimized) {
    SingleInstance instance;
    CMainDlg* shown = nullptr;
    const auto comeForward = [&shown](const std::string& activationToken) {
        if (shown == nullptr) {
            return;
        }
        // The later copy's start stands for the user's wish: with its token a Wayland
        // compositor lets the dialog come forward, also from where the user minimised it.
        KeepActivationToken(activationToken);
        shown->OnTrayOpen();
    };
    if (!instance.Claim(comeForward, ActivationTokenOfThisStart)) {
        return false;
    }
    ProgramLogLines logLines;
    QtRegistryKeyFactory registry;
    // The window shows at once; a keyring that is locked or slow fills the password later.
    QtSecretStore secrets(QtSecretStore::DefaultTimeout, QtSecretStore::Reading::InBackground);
    SystemSession session;
    PosixRoutineLock routineLock;
    CMainDlg dlg({.registry = registry,
                  .routine = RunExportRoutine,
                  .secrets = &secrets,
                  .session = &session,
                  .routineLock = &routineLock});
    FillPasswordFieldWhenRead(dlg, secrets);
    if (minimized) {
        new MinimizeWhenShown(dlg);
    }
    shown = &dlg;
    dlg.DoModal();
    shown = nullptr;
    // A dialog whose routine still runs ends the process as it goes.
    logLines.Ended();
    return false;
}
