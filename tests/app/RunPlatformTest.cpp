// The one composition of a run's platform: the desktop is opened only for a run that takes its
// own captures, on the run's behalf, so that a screen copy ends at the run's stop and tells the
// run's status log why it was not had.
#include "RunPlatform.h"

#include "ExportJob.h"
#include "FakeDesktopSession.h"
#include "MemoryTextControl.h"

#include <gtest/gtest.h>

namespace {

// A desktop with nothing on it; only its identity matters here.
class EmptyDesktop : public SessionDesktop {
public:
    bool CopyScreen(ScreenBitmap&) override { return false; }
    std::vector<PaletteColor> SystemPalette() override { return {}; }
    std::vector<WindowHandle> TopLevelWindows() override { return {}; }
    void ShowMaximized(WindowHandle) override {}
    void Minimize(WindowHandle) override {}
    void Beep(int, int) override {}
    std::vector<TitledWindow> TitledTopLevelWindows() override { return {}; }
    bool FlashWindow(WindowHandle) override { return false; }
    bool CanActivateWindows() override { return true; }
};

struct TestRun {
    ExportJob job;
    MemoryTextControl statusLog;
    FakeDesktopSession session;
    SessionDesktop* opened = nullptr;

    explicit TestRun(bool capture) {
        job.captureEnabled = capture ? 1 : 0;
        job.statusLog = &statusLog;
        job.routineState = RoutineRunning;
        session.open = [this] {
            auto desktop = std::make_unique<EmptyDesktop>();
            opened = desktop.get();
            return desktop;
        };
    }
};

} // namespace

TEST(RunPlatform, ARunWithoutItsOwnCaptureOpensNoDesktop) {
    TestRun run(false);
    const RunPlatform platform(run.job, run.session);
    EXPECT_TRUE(run.session.openedFor.empty());
    EXPECT_EQ(platform.CaptureDesktop(), nullptr);
    EXPECT_EQ(platform.Platform().desktop, nullptr);
}

TEST(RunPlatform, ACapturingRunGetsTheDesktopOpenedOnItsBehalf) {
    TestRun run(true);
    const RunPlatform platform(run.job, run.session);
    ASSERT_EQ(run.session.openedFor.size(), 1u);
    EXPECT_EQ(platform.CaptureDesktop(), run.opened);
    EXPECT_EQ(platform.Platform().desktop, run.opened);

    // The desktop's waits end with the run, and what it reports is the reason of the own
    // capture's failure line.
    const DesktopRun* desktopRun = run.session.openedFor.front();
    ASSERT_NE(desktopRun, nullptr);
    EXPECT_FALSE(desktopRun->stopRequested());
    run.job.routineState = RoutineStopRequested;
    EXPECT_TRUE(desktopRun->stopRequested());
    desktopRun->report("The desktop refused the screenshot.\r\n");
    EXPECT_EQ(run.job.screenCopyFailure, "the desktop refused the screenshot");
}

TEST(RunPlatform, ACapturingRunWithoutADisplayHasNoDesktop) {
    TestRun run(true);
    run.session.open = nullptr;
    const RunPlatform platform(run.job, run.session);
    EXPECT_EQ(run.session.openedFor.size(), 1u);
    EXPECT_EQ(platform.CaptureDesktop(), nullptr);
}
