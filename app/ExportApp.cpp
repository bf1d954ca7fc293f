#include "ExportApp.h"

#include "Icons.h"
#include "MainDlg.h"
#include "QtRegistryKey.h"
#include "QtSecretStore.h"
#include "RunExportRoutine.h"
#include "VersionRecord.h"

// The version record, kept in the executable as a note.
[[gnu::used, gnu::section(".note.package")]] alignas(4) constexpr VersionNote versionNote;

CExportApp::CExportApp(int& argc, char** argv) : QApplication(argc, argv) {
    // No application name of our own: Qt's default, the executable's file name, is the title.
    setApplicationVersion(QString::fromUtf8(versionRecordDotted));
    setWindowIcon(LoadIconResource(IconApplication));
    // Lets the desktop match the windows to the installed desktop entry and its icon.
    setDesktopFileName(QStringLiteral("vellicor"));
}

bool CExportApp::InitInstance() {
    QtRegistryKeyFactory registry;
    QtSecretStore secrets;
    CMainDlg dlg({.registry = registry, .routine = RunExportRoutine, .secrets = &secrets});
    dlg.DoModal();
    return false;
}
