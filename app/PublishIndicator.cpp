#include "PublishIndicator.h"

#include "TrayIcon.h"

#include <ctime>

CPublishIndicator::CPublishIndicator(std::function<bool()> dialogHidden,
                                     PublishState::LocalTimeFunction localTime)
    : state(std::move(localTime)), dialogHidden(std::move(dialogHidden)) {
    QObject::connect(&poll, &QTimer::timeout, &poll, [this] { Refresh(); });
    poll.start(PollInterval);
}

void CPublishIndicator::Attach(PublishIconSurface& surface) {
    icon = &surface;
    shownGeneration.reset();
    Refresh();
}

void CPublishIndicator::Detach() {
    icon = nullptr;
}

std::tm CPublishIndicator::SystemLocalTime(std::int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

void CPublishIndicator::Refresh() {
    // Taken also while nobody sees them: a notification belongs to its moment.
    const std::vector<PublishNotification> notifications = state.TakeNotifications();
    if (icon == nullptr) {
        return;
    }
    const PublishView view = state.View();
    if (view.generation != shownGeneration) {
        icon->SetTip(QString::fromUtf8(TrayTip) + QStringLiteral(" - ") +
                     QString::fromStdString(view.freshness));
        icon->SetWarningPicture(view.warning);
        shownGeneration = view.generation;
    }
    if (!dialogHidden()) {
        return;
    }
    for (const PublishNotification& notification : notifications) {
        icon->ShowMessage(QString::fromStdString(notification.title),
                          QString::fromStdString(notification.text));
    }
}
