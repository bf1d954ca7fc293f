// The export routine on a worker thread against the dialog's two text controls, as the program
// runs it: every status line and every upload-list question crosses to the UI thread, which
// keeps handling events meanwhile. Built for the ThreadSanitizer run too.
#include "CaptureFiles.h"
#include "QtTextControl.h"
#include "RoutineHarness.h"
#include "TempFolder.h"
#include "WholeFiles.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr int Updates = 20;
constexpr std::int64_t FirstCapture = 1078322400 + 60;

TEST(RoutineOnQtControls, UpdatesNarrateInTheStatusLogAndUploadTheListedFiles) {
    TempFolder folder;
    QPlainTextEdit statusEdit;
    QPlainTextEdit listEdit;
    QtTextControl::SetUpStatusLog(statusEdit);
    QtTextControl::SetUpUploadList(listEdit);
    QtTextControl statusLog(statusEdit);
    QtTextControl uploadList(listEdit);
    const std::string listed = folder.File("listed.txt");
    WriteWholeFile(listed, "listed");
    listEdit.setPlainText(QString::fromStdString(listed));

    RoutineHarness run;
    run.job.statusLog = &statusLog;
    run.job.uploadList = &uploadList;
    run.job.captureFile = folder.File("screen.bmp");
    run.job.imageFile = folder.File("screen.gif");
    run.job.animationFile = folder.File("movie.gif");
    run.job.remoteLocation = "ftp.example.org";
    for (int pause = 1; pause <= Updates; ++pause) {
        run.AfterPause(pause, [&, pause] {
            ASSERT_TRUE(
                WriteCapture(run.job.captureFile, 32, 24, pause, FirstCapture + 60 * pause));
        });
    }
    run.StopAfterPause(Updates + 1);

    std::atomic<bool> finished = false;
    bool ended = false;
    std::thread worker([&] {
        ended = run.Run();
        finished = true;
    });
    while (!finished) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    worker.join();

    EXPECT_TRUE(ended);
    const std::string log = statusEdit.toPlainText().toStdString();
    std::size_t updates = 0;
    for (auto at = log.find("animation) created."); at != std::string::npos;
         at = log.find("animation) created.", at + 1)) {
        ++updates;
    }
    EXPECT_EQ(updates, static_cast<std::size_t>(Updates)) << log;
    EXPECT_EQ(log.find("failed"), std::string::npos) << log;
    EXPECT_NE(log.rfind("Export routine aborted by user."), std::string::npos) << log;
    ASSERT_EQ(run.internet.stored.size(), 3u * Updates);
    EXPECT_EQ(run.internet.stored.back().localPath, listed);
    EXPECT_EQ(DecodedPictureCount(run.job.animationFile), Updates);
}

} // namespace
