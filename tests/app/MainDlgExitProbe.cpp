// The program as Exit leaves it while its export routine is busy: a worker that writes to
// the status log without pause when Exit is confirmed. The process must end at once, with
// exit status 0 and the settings saved. Argument: the capture file name to enter.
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
    if (argc != 2) {
        return 2;
    }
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
        FindControl<QLineEdit>(dialog, 1000)->setText(captureFile);
        FindControl<QPushButton>(dialog, 4)->click();
        QTimer::singleShot(300, &dialog, [&] {
            if (exportJob.routineState != RoutineRunning) {
                std::exit(3);
            }
            FindControl<QPushButton>(dialog, 1)->click();
        });
    });
    dialog.DoModal();
    return 0;
}
