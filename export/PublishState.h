#pragma once

#include "UpdateOutcomeSink.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A desktop notification about the publishing.
struct PublishNotification {
    std::string title;
    std::string text;

    bool operator==(const PublishNotification&) const = default;
};

// What the user is shown of the publishing at a moment: the freshness text ("last published
// 14:05:12", "3 updates failed since 13:50:02", "waiting for the first update") and whether the
// warning picture stands in for the icon's own. `generation` grows with every outcome, so that
// a reader sees whether anything changed since it last looked.
struct PublishView {
    std::uint64_t generation = 0;
    std::string freshness;
    bool warning = false;
};

// How the updates of the export runs went, turned into what the notification-area icon shows
// and when it notifies: once when the third update in a row has failed, and once when an
// update succeeds after such a series, and once whenever the own capture waits for the user's
// answer to the desktop. The worker reports through UpdateOutcomeSink, the user
// interface reads; a mutex keeps the two apart. It lasts for the program, across runs.
class PublishState final : public UpdateOutcomeSink {
public:
    // Seconds since the epoch broken down in local time.
    using LocalTimeFunction = std::function<std::tm(std::int64_t)>;

    // Failures in a row that make a series worth a notification.
    static constexpr int FailuresToNotify = 3;

    explicit PublishState(LocalTimeFunction localTime);

    void UpdateSucceeded(std::int64_t time) override;
    void UpdateFailed(std::int64_t time) override;
    void CaptureAwaitsUser(std::string_view question) override;

    PublishView View() const;
    // The notifications due since the last call, oldest first.
    std::vector<PublishNotification> TakeNotifications();

private:
    std::string ClockText(std::int64_t time) const;
    std::string Freshness() const;
    void Queue(PublishNotification notification);

    const LocalTimeFunction localTime;
    mutable std::mutex mutex;
    std::uint64_t generation = 0;
    std::optional<std::int64_t> lastPublished;
    int failuresInRow = 0;
    std::int64_t failingSince = 0; // the first failure of the series under way
    std::vector<PublishNotification> notifications;
};
