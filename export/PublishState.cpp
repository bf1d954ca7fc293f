#include "PublishState.h"

#include <utility>

namespace {

constexpr const char* WaitingText = "waiting for the first update";
constexpr const char* FailingTitle = "Publishing failed";
constexpr const char* RecoveredTitle = "Publishing again";
constexpr const char* QuestionTitle = "Screen capture waiting";
// Notifications not yet taken: a reader that does not look keeps only the latest ones.
constexpr std::size_t KeptNotifications = 2;

std::string Updates(int count) {
    return std::to_string(count) + (count == 1 ? " update" : " updates");
}

} // namespace

PublishState::PublishState(LocalTimeFunction localTime) : localTime(std::move(localTime)) {}

void PublishState::UpdateSucceeded(std::int64_t time) {
    const std::lock_guard lock(mutex);
    if (failuresInRow >= FailuresToNotify) {
        Queue({RecoveredTitle, "Published at " + ClockText(time) + " after " +
                                   Updates(failuresInRow) + " that failed."});
    }
    failuresInRow = 0;
    lastPublished = time;
    ++generation;
}

void PublishState::UpdateFailed(std::int64_t time) {
    const std::lock_guard lock(mutex);
    if (failuresInRow == 0) {
        failingSince = time;
    }
    ++failuresInRow;
    if (failuresInRow == FailuresToNotify) {
        Queue({FailingTitle, Updates(failuresInRow) + " in a row failed, the first at " +
                                 ClockText(failingSince) + ". The status log tells why."});
    }
    ++generation;
}

void PublishState::CaptureAwaitsUser(std::string_view question) {
    const std::lock_guard lock(mutex);
    Queue({QuestionTitle, std::string(question)});
}

PublishView PublishState::View() const {
    const std::lock_guard lock(mutex);
    return {generation, Freshness(), failuresInRow > 0};
}

std::vector<PublishNotification> PublishState::TakeNotifications() {
    const std::lock_guard lock(mutex);
    return std::exchange(notifications, {});
}

std::string PublishState::ClockText(std::int64_t time) const {
    const std::tm local = localTime(time);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

std::string PublishState::Freshness() const {
    if (failuresInRow > 0) {
        return Updates(failuresInRow) + " failed since " + ClockText(failingSince);
    }
    if (lastPublished) {
        return "last published " + ClockText(*lastPublished);
    }
    return WaitingText;
}

void PublishState::Queue(PublishNotification notification) {
    notifications.push_back(std::move(notification));
    if (notifications.size() > KeptNotifications) {
        notifications.erase(notifications.begin());
    }
}
