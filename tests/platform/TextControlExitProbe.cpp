#include "QtStatusLogView.h"
#include "QtTextControl.h"
#include "StatusLog.h"
#include "StatusLogText.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstring>
#include <thread>

// Leaves the program the way Exit does, while a worker that is never joined keeps writing
// to the status log: the process must end, neither hanging nor crashing. With "dialog-gone"
// the dialog, its editor and the log's view are destroyed before main returns; with
// "loop-ended" main returns with them still alive and wake-ups still posted to the view.
namespace {

QDialog* dialog = nullptr;
// Outlives the worker, as the text the export routine holds must.
StatusLogText* statusLog = nullptr;

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 ||
        (std::strcmp(argv[1], "dialog-gone") != 0 && std::strcmp(argv[1], "loop-ended") != 0)) {
        return 2;
    }
    const bool destroyDialog = std::strcmp(argv[1], "dialog-gone") == 0;
    QApplication app(argc, argv);
    dialog = new QDialog;
    auto* edit = new QPlainTextEdit(dialog);
    QtTextControl::SetUpStatusLog(*edit);
    statusLog = new StatusLogText;
    (new QtStatusLogView(*edit, *statusLog))->setParent(edit);
    dialog->show();

    std::thread([] {
        StatusLog log(*statusLog);
        for (int i = 0;; ++i) {
            log.Append("Export step " + std::to_string(i) + "\r\n");
        }
    }).detach();

    QTimer::singleShot(300, dialog, &QDialog::accept);
    dialog->exec();
    if (destroyDialog) {
        delete dialog;
        dialog = nullptr;
    }
    return 0;
}
