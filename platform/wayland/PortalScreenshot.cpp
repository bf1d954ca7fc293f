#include "PortalScreenshot.h"

#include "PortalPicture.h"
#include "PortalRequest.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QUrl>
#include <mutex>
#include <optional>
#include <thread>

namespace {

constexpr auto PollStep = std::chrono::milliseconds(20);
constexpr unsigned ResponseSuccess = 0;
constexpr unsigned ResponseCancelled = 1;
constexpr unsigned ResponseEnded = 2; // "the user interaction was ended in some other way"
// How long the permission store may take to say what the user answered before.
constexpr int PermissionStorePatience = 2000; // ms

using Outcome = PortalScreenshot::Outcome;
using Result = PortalScreenshot::Result;

Result Failure(Outcome outcome, std::string_view line) {
    return {outcome, {}, {}, std::string(line)};
}

// Whether the portal's permission store keeps a "no" to screenshots for programs outside a
// sandbox, whose application id is empty: the user denied them when the desktop asked.
bool ScreenshotsDenied(QDBusConnection& bus) {
    QDBusMessage lookup = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"),
        QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), QStringLiteral("Lookup"));
    lookup << QStringLiteral("screenshot") << QStringLiteral("screenshot");
    const QDBusMessage reply = bus.call(lookup, QDBus::Block, PermissionStorePatience);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    const auto permissions = qdbus_cast<QMap<QString, QStringList>>(reply.arguments().constFirst());
    return permissions.value(QString()).value(0) == QLatin1String("no");
}

// The folder the desktop saves its pictures in, when it is missing.
std::optional<QString> MissingPicturesFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || QDir(folder).exists()) {
        return std::nullopt;
    }
    return folder;
}

Result PictureOf(const QVariantMap& results, const timespec& requested) {
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile()) {
        return Failure(Outcome::Unavailable, PortalUnreadableLine);
    }
    PortalPicture::Result picture =
        PortalPicture::Take(QFile::encodeName(uri.toLocalFile()), requested);
    switch (picture.use) {
    case PortalPicture::Use::Read:
        return {Outcome::Taken, std::move(picture.image), {}, {}};
    case PortalPicture::Use::Untrusted:
        return {Outcome::Untrusted, {}, picture.reason, picture.reason + ".\r\n"};
    case PortalPicture::Use::Unreadable:
        break;
    }
    return Failure(Outcome::Unavailable, PortalUnreadableLine);
}

// The portal's answer told apart by its response code: GNOME answers a Deny, then and at every
// later request, with 2 and keeps it in the permission store; KDE cancels (1) when it cannot
// save the picture.
Result ResultOf(PortalRequest& request, const PortalRequest::Answer& answer) {
    if (answer.response == ResponseSuccess) {
        return PictureOf(answer.results, request.Requested());
    }
    if (answer.response == ResponseCancelled) {
        if (const std::optional<QString> folder = MissingPicturesFolder()) {
            return Failure(Outcome::Refused, PicturesFolderMissingLine(folder->toStdString()));
        }
        return Failure(Outcome::Refused, PortalCancelledLine);
    }
    const bool denied = answer.response == ResponseEnded && ScreenshotsDenied(request.Bus());
    return Failure(Outcome::Refused, denied ? PortalDeniedLine : PortalFailedLine);
}

// The request the portal has not answered, while it may still be: kept for the program's life
// when it is, as its connection ends the request (the bus closes it with the process).
std::unique_ptr<PortalRequest>& Unanswered() {
    static auto* request = new std::unique_ptr<PortalRequest>();
    return *request;
}

// Whether the unanswered request has ended since: answered after all (a late picture is
// removed unread), or let go by every backend.
bool Ended(PortalRequest& request) {
    if (const auto& answer = request.Answered()) {
        if (answer->response == ResponseSuccess) {
            const QUrl uri(answer->results.value(QStringLiteral("uri")).toString());
            if (uri.isLocalFile()) {
                PortalPicture::Discard(QFile::encodeName(uri.toLocalFile()), request.Requested());
            }
        }
        return true;
    }
    return !request.HeldByBackend();
}

// Waits for the answer to `request`, telling `run` once when it takes longer than the
// desktop takes without asking the user.
Result Await(PortalRequest& request, const DesktopRun& run, std::chrono::milliseconds patience) {
    const auto sent = std::chrono::steady_clock::now();
    bool noticed = false;
    while (true) {
        if (const auto& answer = request.Answered()) {
            return ResultOf(request, *answer);
        }
        if (run.stopRequested && run.stopRequested()) {
            return {Outcome::Stopped, {}, {}, {}};
        }
        const PortalRequest::Call call = request.CallState();
        if (call == PortalRequest::Call::NoPortal) {
            return Failure(Outcome::Unavailable, PortalMissingLine);
        }
        const auto waited = std::chrono::steady_clock::now() - sent;
        if (call == PortalRequest::Call::NoReply || waited >= patience) {
            return Failure(Outcome::TimedOut,
                           request.HeldByBackend() ? QuestionStillOpenLine : PortalUnansweredLine);
        }
        if (!noticed && waited >= PortalScreenshot::QuestionNotice) {
            noticed = true;
            if (run.notice) {
                run.notice(WaitingForPermissionLine);
            }
        }
        std::this_thread::sleep_for(PollStep);
    }
}

} // namespace

std::string PicturesFolderMissingLine(std::string_view folder) {
    return "The desktop cancelled the screen capture: the folder it saves screenshots in, " +
           std::string(folder) + ", does not exist.\r\n";
}

PortalScreenshot::Result PortalScreenshot::Take(const DesktopRun& run,
                                                std::chrono::milliseconds patience) {
    static std::mutex oneAtATime;
    const std::unique_lock lock(oneAtATime, std::try_to_lock);
    if (!lock.owns_lock()) {
        return Failure(Outcome::TimedOut, QuestionStillOpenLine);
    }
    std::unique_ptr<PortalRequest>& unanswered = Unanswered();
    if (unanswered) {
        if (!Ended(*unanswered)) {
            return Failure(Outcome::TimedOut, QuestionStillOpenLine);
        }
        unanswered.reset();
    }
    std::unique_ptr<PortalRequest> request = PortalRequest::Send(patience);
    if (!request) {
        return Failure(Outcome::Unavailable, PortalMissingLine);
    }
    Result result = Await(*request, run, patience);
    if (result.outcome == Outcome::TimedOut || result.outcome == Outcome::Stopped) {
        unanswered = std::move(request);
    }
    return result;
}
