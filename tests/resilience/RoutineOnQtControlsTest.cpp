// The export routine on a worker thread against the dialog's status log and upload list, as
// the program runs it: the routine writes the log's text, which the UI thread shows in its
// editor meanwhile, and takes the upload list as it stood at the start. Built for the
// ThreadSanitizer run too.
#include "CaptureFiles.h"
#include "QtStatusLogView.h"
#include "QtTextControl.h"
#include "RoutineHarness.h"
#include "StatusLogText.h"
#include "TempFolder.h"
#include "WholeFiles.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>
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
    StatusLogText statusLog;
    QtStatusLogView statusView(statusEdit, statusLog);
    QtTextControl uploadList(listEdit);
    const std::string listed = folder.File("listed.txt");
    WriteWholeFile(listed, "listed");
    listEdit.setPlainText(QString::fromStdString(listed));

    RoutineHarness run;
    run.job.statusLog = &statusLog;
    run.job.uploadList = UploadListLines(uploadList);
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
    // The editor catches up with the text by itself.
    const auto shown = [&] { return statusEdit.toPlainText().replace("\n", "\r\n").toStdString(); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == statusLog.GetText(); }, 20000));
    const std::string log = statusLog.GetText();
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
