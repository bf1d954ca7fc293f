#include "PublishState.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t FirstOutcome = 1798120202; // 2026-12-24 13:50:02 UTC
constexpr const char* Failing = "Publishing failed";
constexpr const char* Recovered = "Publishing again";

std::tm Utc(std::int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm broken{};
    gmtime_r(&t, &broken);
    return broken;
}

// Outcomes one minute apart from 13:50:02: 'S' a success, 'F' a failure. The notifications
// are taken after every outcome, as the icon does.
struct Replay {
    explicit Replay(const std::string& outcomes) {
        std::int64_t time = FirstOutcome;
        for (const char outcome : outcomes) {
            if (outcome == 'S') {
                state.UpdateSucceeded(time);
            } else {
                state.UpdateFailed(time);
            }
            time += 60;
            for (PublishNotification& n : state.TakeNotifications()) {
                notifications.push_back(std::move(n));
            }
        }
    }

    PublishState state{Utc};
    std::vector<PublishNotification> notifications;
};

TEST(PublishState, FreshnessWarningAndNotificationsFollowTheOutcomes) {
    const PublishNotification failingAt5002{
        Failing, "3 updates in a row failed, the first at 13:50:02. The status log tells why."};
    const PublishNotification failingAt5102{
        Failing, "3 updates in a row failed, the first at 13:51:02. The status log tells why."};
    struct Case {
        const char* outcomes;
        const char* freshness;
        bool warning;
        std::vector<PublishNotification> notifications;
    };
    const Case cases[] = {
        {"", "waiting for the first update", false, {}},
        {"S", "last published 13:50:02", false, {}},
        {"SS", "last published 13:51:02", false, {}},
        {"F", "1 update failed since 13:50:02", true, {}},
        {"SFF", "2 updates failed since 13:51:02", true, {}},
        {"SFFF", "3 updates failed since 13:51:02", true, {failingAt5102}},
        // One notification for a series, however long it goes on.
        {"FFFFFF", "6 updates failed since 13:50:02", true, {failingAt5002}},
        {"FFFS",
         "last published 13:53:02",
         false,
         {failingAt5002, {Recovered, "Published at 13:53:02 after 3 updates that failed."}}},
        // Series too short to notify, each counted from its own first failure.
        {"FFSFF", "2 updates failed since 13:53:02", true, {}},
        {"FFSFFS", "last published 13:55:02", false, {}},
        {"FFFSFFFFS",
         "last published 13:58:02",
         false,
         {failingAt5002,
          {Recovered, "Published at 13:53:02 after 3 updates that failed."},
          {Failing, "3 updates in a row failed, the first at 13:54:02. The status log tells why."},
          {Recovered, "Published at 13:58:02 after 4 updates that failed."}}},
    };
    for (const Case& c : cases) {
        Replay replay(c.outcomes);
        const PublishView view = replay.state.View();
        EXPECT_EQ(view.freshness, c.freshness) << c.outcomes;
        EXPECT_EQ(view.warning, c.warning) << c.outcomes;
        EXPECT_EQ(replay.notifications, c.notifications) << c.outcomes;
        EXPECT_EQ(view.generation, std::string(c.outcomes).size()) << c.outcomes;
    }
}

TEST(PublishState, NotificationsNobodyTakesDoNotPileUp) {
    PublishState state{Utc};
    for (int series = 0; series < 50; ++series) {
        for (int i = 0; i < PublishState::FailuresToNotify; ++i) {
            state.UpdateFailed(FirstOutcome + series * 600 + i * 60);
        }
        state.UpdateSucceeded(FirstOutcome + series * 600 + 300);
    }
    const std::vector<PublishNotification> kept = state.TakeNotifications();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].title, Failing);
    EXPECT_EQ(kept[1].title, Recovered);
    EXPECT_TRUE(state.TakeNotifications().empty());
}

} // namespace
