#pragma once

#include "PublishIconSurface.h"
#include "PublishState.h"

#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

// The first minute after `now` whose minute of the hour is divisible by `interval` (1 to 60),
// in seconds since the epoch: when the own capture is next due.
std::int64_t NextOwnCapture(std::int64_t now, int interval,
                            const PublishState::LocalTimeFunction& localTime);
// `time` as the local "HH:MM".
QString MinuteText(std::int64_t time, const PublishState::LocalTimeFunction& localTime);

// Shows on the notification-area icon how the publishing goes: the tip names the freshness
// ("Vellicor for Korvane - last published 14:05:12", and while an own capture is awaited
// ", next capture 14:10"), the warning picture stands in while the
// last update failed, and the notifications of PublishState are shown while the dialog is
// hidden in the notification area (dropped otherwise). The worker only reports to the state
// behind a mutex; the indicator looks at it on the user-interface thread every PollInterval,
// so that no Qt object is reached from the worker.
class CPublishIndicator {
public:
    static constexpr int PollInterval = 250; // ms

    // When the own capture of the run under way is next due; none without one.
    using NextCaptureFunction = std::function<std::optional<std::int64_t>()>;

    // `dialogHidden` tells whether the dialog sits hidden in the notification area.
    explicit CPublishIndicator(std::function<bool()> dialogHidden,
                               PublishState::LocalTimeFunction localTime = SystemLocalTime,
                               NextCaptureFunction nextCapture = {});
    CPublishIndicator(const CPublishIndicator&) = delete;
    CPublishIndicator& operator=(const CPublishIndicator&) = delete;

    // For ExportJob::updateOutcomes; it lasts as long as the indicator.
    UpdateOutcomeSink& Outcomes() { return state; }
    // Shows the present state on `icon` at once and every change after, until Detach.
    void Attach(PublishIconSurface& icon);
    void Detach();
    void SetNextCapture(NextCaptureFunction function) { nextCapture = std::move(function); }
    const PublishState::LocalTimeFunction& LocalTime() const { return localTime; }

    static std::tm SystemLocalTime(std::int64_t time);

private:
    void Refresh();

    QString Tip(const PublishView& view) const;

    PublishState::LocalTimeFunction localTime;
    PublishState state;
    std::function<bool()> dialogHidden;
    NextCaptureFunction nextCapture;
    PublishIconSurface* icon = nullptr;
    std::optional<std::uint64_t> shownGeneration; // none: the icon shows nothing of ours yet
    QString shownTip;
    QTimer poll;
};
