// The screenshot portals of GNOME and KDE as a user meets them, each in its own test desktop:
// GNOME's question answered in time, left unanswered, or answered Deny and allowed again the
// way the status log says; no picture of the portal's left behind; KDE's missing pictures
// folder named.
#include "ExportJob.h"
#include "FakeClock.h"
#include "MemoryTextControl.h"
#include "OwnCapture.h"
#include "PortalScreenshot.h"
#include "PublishState.h"
#include "StatusLog.h"
#include "TempFolder.h"
#include "WaylandDesktop.h"
#include "WaylandTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

bool OnDesktop(const char* desktop) {
    const char* session = std::getenv("VELLICOR_SESSION_DESKTOP");
    return session != nullptr && std::string(session) == desktop;
}

#define REQUIRE_DESKTOP(desktop)                                                                   \
    if (!OnDesktop(desktop)) {                                                                     \
        GTEST_SKIP() << "runs in the " desktop " test desktop";                                    \
    }

// GNOME's question, seen and answered by gnome-question.py: "shown", "gone", "Allow", "Deny".
bool Question(const char* what, int seconds = 40) {
    const char* script = std::getenv("VELLICOR_GNOME_QUESTION");
    if (script == nullptr) {
        ADD_FAILURE() << "VELLICOR_GNOME_QUESTION names the helper";
        return false;
    }
    const std::string command =
        "/usr/bin/python3 '" + std::string(script) + "' " + what + " " + std::to_string(seconds);
    return std::system(command.c_str()) == 0;
}

// A question answered while the request waits, on a thread of its own.
class Answerer {
public:
    explicit Answerer(const char* answer)
        : thread([this, answer] { answered = Question(answer); }) {}
    ~Answerer() { Join(); }
    Answerer(const Answerer&) = delete;
    Answerer& operator=(const Answerer&) = delete;
    bool Answered() {
        Join();
        return answered;
    }

private:
    void Join() {
        if (thread.joinable()) {
            thread.join();
        }
    }
    std::atomic<bool> answered{false};
    std::thread thread;
};

struct Heard {
    std::vector<std::string> notices;
    PortalScreenshot::Result result;
};

// One request on a worker thread, as the export routine makes it, while this thread serves Qt;
// `whenNoticed` runs at the portal's notice.
Heard Take(std::chrono::milliseconds patience = PortalScreenshot::Patience,
           const std::function<void()>& whenNoticed = {}) {
    Heard heard;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        const DesktopRun run{{}, {}, [&](std::string_view line) {
                                 heard.notices.emplace_back(line);
                                 if (whenNoticed) {
                                     whenNoticed();
                                 }
                             }};
        heard.result = PortalScreenshot::Take(run, patience);
        done = true;
    });
    const bool ended = WaitUntil([&] { return done.load(); }, patience + std::chrono::seconds(30));
    EXPECT_TRUE(ended) << "no hang";
    ended ? worker.join() : worker.detach();
    return heard;
}

// The picture files in the home written since `since`.
std::vector<QString> PicturesSince(std::time_t since) {
    std::vector<QString> found;
    QDirIterator files(QDir::homePath(), {QStringLiteral("*.png"), QStringLiteral("*.jpg")},
                       QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        if (file.lastModified().toSecsSinceEpoch() >= since) {
            found.push_back(file.filePath());
        }
    }
    return found;
}

// Ten own captures through the Wayland desktop, every one taken and none left in the home.
void TenCapturesLeaveNoPicture() {
    const std::time_t start = std::time(nullptr) - 1;
    ExportJob job;
    job.routineState = RoutineRunning;
    const DesktopRun run = DesktopRunOf(job);
    for (int capture = 0; capture < 10; ++capture) {
        ScreenBitmap copy;
        EXPECT_TRUE(WaylandDesktop::Open(&run, {})->CopyScreen(copy))
            << "capture " << capture << ": " << job.screenCopyFailure;
        EXPECT_GT(copy.width, 0);
    }
    EXPECT_EQ(PicturesSince(start), std::vector<QString>{});
}

} // namespace

// Answered Allow after the notice: that capture is taken, and the next one needs no question.
TEST(GnomePortal, QuestionAnsweredWhileWaitingGivesThePictureAndAsksNoMore) {
    REQUIRE_DESKTOP("gnome");
    std::optional<Answerer> allow;
    const Heard first = Take(PortalScreenshot::Patience, [&] { allow.emplace("Allow"); });
    ASSERT_TRUE(allow);
    EXPECT_TRUE(allow->Answered());
    EXPECT_EQ(first.notices, std::vector<std::string>{std::string(WaitingForPermissionLine)});
    EXPECT_EQ(first.result.outcome, PortalScreenshot::Outcome::Taken) << first.result.line;

    const Heard second = Take();
    EXPECT_TRUE(second.notices.empty());
    EXPECT_EQ(second.result.outcome, PortalScreenshot::Outcome::Taken) << second.result.line;
}

// Left unanswered, GNOME's portal gives up on the request after 25 s while its question stays
// on the screen: the capture says so, the next one sends nothing, and once the question is
// answered (too late to count) the next capture asks again and works when allowed.
TEST(GnomePortal, UnansweredQuestionIsNotAskedAgainWhileOnTheScreen) {
    REQUIRE_DESKTOP("gnome");
    const Heard unanswered = Take(std::chrono::seconds(30));
    EXPECT_EQ(unanswered.notices, std::vector<std::string>{std::string(WaitingForPermissionLine)});
    EXPECT_EQ(unanswered.result.outcome, PortalScreenshot::Outcome::TimedOut);
    EXPECT_EQ(unanswered.result.line, QuestionStillOpenLine);
    ASSERT_TRUE(Question("shown", 5)) << "the question is still there";

    const Heard meanwhile = Take(std::chrono::seconds(30));
    EXPECT_TRUE(meanwhile.notices.empty()) << "no second request";
    EXPECT_EQ(meanwhile.result.line, QuestionStillOpenLine);

    ASSERT_TRUE(Question("Allow"));
    ASSERT_TRUE(Question("gone"));
    Answerer allow("Allow");
    const Heard again = Take();
    EXPECT_TRUE(allow.Answered()) << "asked again";
    EXPECT_EQ(again.result.outcome, PortalScreenshot::Outcome::Taken) << again.result.line;
}

// The whole way from the portal to the user: the own capture's status log tells of the question
// and of the capture that could not wait for it, the user hears of it once, and the next
// capture, while the question is still there, only says so again.
TEST(GnomePortal, StatusLogAndOneNotificationTellOfTheUnansweredQuestion) {
    REQUIRE_DESKTOP("gnome");
    TempFolder folder;
    MemoryTextControl control{std::string(WaitingLine)};
    StatusLog log(control);
    PublishState outcomes([](std::int64_t) { return std::tm{}; });
    ExportJob job;
    job.routineState = RoutineRunning;
    job.captureFile = folder.File("capture.bmp");
    job.updateOutcomes = &outcomes;
    const DesktopRun run = DesktopRunOf(job);
    FakeClock clock(0);
    std::atomic<int> captures{0};
    std::thread worker([&] {
        const auto desktop = WaylandDesktop::Open(&run, {}, std::chrono::seconds(5));
        OwnCapture capture(job, clock, clock, desktop.get(), log);
        for (int round = 0; round < 2; ++round) {
            capture.Step(true);
            ++captures;
        }
    });
    const bool ended = WaitUntil([&] { return captures.load() == 2; }, std::chrono::seconds(60));
    ended ? worker.join() : worker.detach();
    ASSERT_TRUE(ended) << "no hang";

    const std::string stillOpen = "Screen capture failed: the desktop's question whether "
                                  "Vellicor may take screenshots is still on the screen; the next "
                                  "capture asks again once it is answered.\r\n";
    EXPECT_EQ(control.GetText(), std::string(WaitingForPermissionLine) + stillOpen + stillOpen +
                                     std::string(WaitingLine));
    EXPECT_EQ(outcomes.TakeNotifications(),
              (std::vector<PublishNotification>{
                  {"Screen capture waiting", "Waiting for the desktop's permission to take "
                                             "screenshots: answer its question on the screen."}}));
}

// Deny is kept by the desktop: the line says how to allow it again, and doing so works.
TEST(GnomePortal, DenyIsExplainedAndTheLinesCommandAllowsScreenshotsAgain) {
    REQUIRE_DESKTOP("gnome");
    Answerer deny("Deny");
    const Heard denied = Take();
    EXPECT_TRUE(deny.Answered());
    EXPECT_EQ(denied.result.outcome, PortalScreenshot::Outcome::Refused);
    EXPECT_EQ(denied.result.line, PortalDeniedLine);

    const Heard still = Take();
    EXPECT_TRUE(still.notices.empty()) << "refused without a question";
    EXPECT_EQ(still.result.line, PortalDeniedLine);

    const std::string line(PortalDeniedLine);
    const std::size_t from = line.find("run ") + 4;
    const std::string command = line.substr(from, line.find(" in a terminal") - from);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Heard allowed = Take();
    EXPECT_TRUE(allowed.notices.empty());
    EXPECT_EQ(allowed.result.outcome, PortalScreenshot::Outcome::Taken) << allowed.result.line;
}

TEST(GnomePortal, TenCapturesLeaveNoPictureInTheHome) {
    REQUIRE_DESKTOP("gnome");
    TenCapturesLeaveNoPicture();
}

TEST(KdePortal, TenCapturesLeaveNoPictureInTheHome) {
    REQUIRE_DESKTOP("kde");
    ASSERT_TRUE(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)));
    TenCapturesLeaveNoPicture();
}

// KDE's portal cancels when it cannot save its picture: the line names the missing folder.
TEST(KdePortal, MissingPicturesFolderIsNamed) {
    REQUIRE_DESKTOP("kde");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    ASSERT_FALSE(QFileInfo::exists(folder)) << "the test desktop makes no pictures folder";
    const Heard cancelled = Take();
    EXPECT_EQ(cancelled.result.outcome, PortalScreenshot::Outcome::Refused);
    EXPECT_EQ(cancelled.result.line, PicturesFolderMissingLine(folder.toStdString()));
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the program makes no folder for the desktop";
}
