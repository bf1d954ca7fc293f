#pragma once

#include "PublishIconSurface.h"
#include "PublishState.h"

#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

// Shows on the notification-area icon how the publishing goes: the tip names the freshness
// ("Vellicor for Korvane - last published 14:05:12"), the warning picture stands in while the
// last update failed, and the notifications of PublishState are shown while the dialog is
// hidden in the notification area (dropped otherwise). The worker only reports to the state
// behind a mutex; the indicator looks at it on the user-interface thread every PollInterval,
// so that no Qt object is reached from the worker.
class CPublishIndicator {
public:
    static constexpr int PollInterval = 250; // ms

    // `dialogHidden` tells whether the dialog sits hidden in the notification area.
    explicit CPublishIndicator(std::function<bool()> dialogHidden,
                               PublishState::LocalTimeFunction localTime = SystemLocalTime);
    CPublishIndicator(const CPublishIndicator&) = delete;
    CPublishIndicator& operator=(const CPublishIndicator&) = delete;

    // For ExportJob::updateOutcomes; it lasts as long as the indicator.
    UpdateOutcomeSink& Outcomes() { return state; }
    // Shows the present state on `icon` at once and every change after, until Detach.
    void Attach(PublishIconSurface& icon);
    void Detach();

    static std::tm SystemLocalTime(std::int64_t time);

private:
    void Refresh();

    PublishState state;
    std::function<bool()> dialogHidden;
    PublishIconSurface* icon = nullptr;
    std::optional<std::uint64_t> shownGeneration; // none: the icon shows nothing of ours yet
    QTimer poll;
};
