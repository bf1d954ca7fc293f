#include "ControlIds.h"
#include "DialogBuilder.h"
#include "MainDlg.h"
#include "Menus.h"

#include <ctime>
#include <optional>

// The main dialog in the notification area: the commands of the icon's menu, and the notice
// that tells where the dialog went.

namespace {

constexpr const char* PublishingNoticeStart = "Vellicor keeps publishing from here. Next update ";
constexpr const char* NextUpdateAt = "at ";
constexpr const char* NextUpdateOnChange = "when the screen capture file changes";
constexpr const char* PublishingNoticeEnd = ".";

// When the own capture of `job`'s run is next due; none while no run captures.
std::optional<std::int64_t> NextCaptureOfRun(const ExportJob& job) {
    if (job.routineState != RoutineRunning || job.captureEnabled != 1) {
        return std::nullopt;
    }
    return NextOwnCapture(std::time(nullptr), job.captureInterval,
                          CPublishIndicator::SystemLocalTime);
}

} // namespace

void CMainDlg::ConnectTray() {
    trayState.OnHiddenInTray([this] { OnHiddenInTray(); });
    trayState.OnMenuShowing([this](CTrayIcon& icon) { UpdateTrayMenu(icon); });
    trayState.Indicator().SetNextCapture([this] { return NextCaptureOfRun(runControl.Job()); });
}

void CMainDlg::Minimise() {
    trayState.RunStateChanged(true);
    if (trayState.InTray()) {
        ShowPublishingNotice();
        return;
    }
    noticeOnHide = true;
    showMinimized();
}

void CMainDlg::OnHiddenInTray() {
    // Once ever, for a run that Start sent there: where the window went, and that the run goes on.
    if (std::exchange(noticeOnHide, false) && trayNoticeShown == 0 &&
        runControl.Job().routineState != RoutineIdle) {
        trayNoticeShown = 1;
        ShowPublishingNotice();
    }
}

void CMainDlg::ShowPublishingNotice() {
    const ExportJob& job = runControl.Job();
    const auto& localTime = trayState.Indicator().LocalTime();
    const QString next =
        job.captureEnabled == 1
            ? NextUpdateAt +
                  MinuteText(NextOwnCapture(std::time(nullptr), job.captureInterval, localTime),
                             localTime)
            : QString::fromUtf8(NextUpdateOnChange);
    trayState.ShowMessage(QString::fromUtf8(TrayTip),
                          PublishingNoticeStart + next + PublishingNoticeEnd);
}

void CMainDlg::UpdateTrayMenu(CTrayIcon& icon) {
    const bool stopEnabled = FindControl<QWidget>(*this, IdStop)->isEnabled();
    icon.SetMenuItem(CommandTrayStart, !stopEnabled,
                     FindControl<QWidget>(*this, IdStart)->isEnabled());
    icon.SetMenuItem(CommandTrayStop, stopEnabled, true);
    icon.SetMenuItem(CommandTrayPublishNow, true, runControl.Job().routineState == RoutineRunning);
    UpdateLinkItems(icon);
}

void CMainDlg::OnTrayStart() {
    OnStart();
}

void CMainDlg::OnTrayStop() {
    OnStop();
    trayState.RunStateChanged(runControl.Job().routineState != RoutineStopRequested);
}

void CMainDlg::OnTrayPublishNow() {
    if (runControl.Job().routineState == RoutineRunning) {
        runControl.Job().publishNow = true;
    }
}
