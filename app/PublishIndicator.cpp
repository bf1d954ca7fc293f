#include "PublishIndicator.h"

#include "TrayIcon.h"

#include <ctime>

namespace {

constexpr const char* NextCaptureText = ", next capture ";
constexpr int SecondsPerMinute = 60;
constexpr int MinutesPerHour = 60;

} // namespace

std::int64_t NextOwnCapture(std::int64_t now, int interval,
                            const PublishState::LocalTimeFunction& localTime) {
    // Minute by minute in local time, so that a zone's offset and its changes count.
    std::int64_t minute = now - now % SecondsPerMinute;
    for (int step = 0; step < MinutesPerHour; ++step) {
        minute += SecondsPerMinute;
        if (interval < 1 || localTime(minute).tm_min % interval == 0) {
            break;
        }
    }
    return minute;
}

QString MinuteText(std::int64_t time, const PublishState::LocalTimeFunction& localTime) {
    const std::tm local = localTime(time);
    char text[8];
    std::strftime(text, sizeof text, "%H:%M", &local);
    return QString::fromLatin1(text);
}

CPublishIndicator::CPublishIndicator(std::function<bool()> dialogHidden,
                                     PublishState::LocalTimeFunction localTime,
                                     NextCaptureFunction nextCapture)
    : localTime(localTime), state(std::move(localTime)), dialogHidden(std::move(dialogHidden)),
      nextCapture(std::move(nextCapture)) {
    QObject::connect(&poll, &QTimer::timeout, &poll, [this] { Refresh(); });
    poll.start(PollInterval);
}

void CPublishIndicator::Attach(PublishIconSurface& surface) {
    icon = &surface;
    shownGeneration.reset();
    shownTip.clear();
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
    if (const QString tip = Tip(view); tip != shownTip) {
        icon->SetTip(tip);
        shownTip = tip;
    }
    if (view.generation != shownGeneration) {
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

QString CPublishIndicator::Tip(const PublishView& view) const {
    QString tip =
        QString::fromUtf8(TrayTip) + QStringLiteral(" - ") + QString::fromStdString(view.freshness);
    if (const std::optional<std::int64_t> next = nextCapture ? nextCapture() : std::nullopt) {
        tip += QString::fromUtf8(NextCaptureText) + MinuteText(*next, localTime);
    }
    return tip;
}
