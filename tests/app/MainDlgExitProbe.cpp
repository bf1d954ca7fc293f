// The program as Exit leaves it while its export routine is busy: a worker that writes to
// the status log without pause when Exit is confirmed. The process must end at once, with
// exit status 0 and the settings saved. Arguments: the capture file name to enter and, for
// Exit while the connection test runs in place of the routine, a remote location whose
// server never answers.
#include "ControlIds.h"
#include "DialogBuilder.h"
#include "MainDlg.h"
#include "QtRegistryKey.h"
#include "StatusLog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <string>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        return 2;
    }
    const bool connectionTest = argc == 3;
    const QString captureFile = QString::fromLocal8Bit(argv[1]);
    QtRegistryKeyFactory registry;
    const auto busyRoutine = [](ExportJob* job) {
        job->routineState = RoutineRunning;
        StatusLog log(*job->statusLog);
        for (int i = 0; job->routineState != RoutineStopRequested; ++i) {
            log.Append("Export step " + std::to_string(i) + "\r\n");
        }
        job->routineState = RoutineIdle;
        return 0;
    };
    CMainDlg dialog({registry, busyRoutine, [](QWidget&, const std::string&, MessageButtons) {
                         return MessageAnswer::Yes;
                     }});
    QTimer::singleShot(0, &dialog, [&] {
        FindControl<QLineEdit>(dialog, IdCaptureFile)->setText(captureFile);
        if (connectionTest) {
            FindControl<QLineEdit>(dialog, IdRemoteLocation)
                ->setText(QString::fromLocal8Bit(argv[2]));
        }
        FindControl<QPushButton>(dialog, connectionTest ? IdTest : IdStart)->click();
        QTimer::singleShot(300, &dialog, [&] {
            const bool busy = connectionTest
                                  ? !FindControl<QPushButton>(dialog, IdTest)->isEnabled()
                                  : dialog.Job().routineState == RoutineRunning;
            if (!busy) {
                std::exit(3);
            }
            FindControl<QPushButton>(dialog, IdExit)->click();
        });
    });
    dialog.DoModal();
    return 0;
}
