#include "PortalRequest.h"

#include "PortalPicture.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QThread>
#include <atomic>
#include <unistd.h>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ScreenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString BackendRequestInterface = QStringLiteral("org.freedesktop.impl.portal.Request");
const QString ResponseSignal = QStringLiteral("Response");
const char* const ResponseSlot = SLOT(OnResponse(uint, QVariantMap, QDBusMessage));
// How long a backend may take to say whether it holds the request.
constexpr int BackendPatience = 2000; // ms

// A token of its own for every request, so that an answer to an earlier, abandoned request
// is never taken for this one.
QString NewToken() {
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("vellicor%1_%2").arg(getpid()).arg(++counter);
}

// The request object the portal will create for `token`, known before the call so that its
// answer cannot slip past between the call's return and the subscription.
QString RequestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

// The portal's backends go by names in its own namespace (org.freedesktop.impl.portal.*),
// GNOME Shell's question by org.gnome.Shell.Portal.
bool MayBeBackend(const QString& name) {
    return !name.startsWith(QLatin1Char(':')) && name != PortalService &&
           name.contains(QLatin1String("portal"), Qt::CaseInsensitive);
}

} // namespace

std::unique_ptr<PortalRequest> PortalRequest::Send(std::chrono::milliseconds patience) {
    std::unique_ptr<PortalRequest> request(new PortalRequest(NewToken()));
    if (!request->bus.isConnected()) {
        return nullptr;
    }
    request->expectedPath = RequestPath(request->bus, request->token);
    request->Subscribe(request->expectedPath);
    QDBusMessage call = QDBusMessage::createMethodCall(
        PortalService, PortalPath, ScreenshotInterface, QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap{{QStringLiteral("handle_token"), request->token},
                        {QStringLiteral("interactive"), false},
                        {QStringLiteral("modal"), false}};
    request->requested = PortalPicture::FileClockNow();
    request->reply = request->bus.asyncCall(call, static_cast<int>(patience.count()));
    return request;
}

// A connection of the request's own: the process's shared one hands its signals over through
// the thread that opened it, which may be busy or run no event loop at all.
PortalRequest::PortalRequest(const QString& token)
    : token(token), bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, token)) {}

PortalRequest::~PortalRequest() {
    for (const QString& path : subscribed) {
        bus.disconnect(QString(), path, RequestInterface, ResponseSignal, this, ResponseSlot);
    }
    QDBusConnection::disconnectFromBus(token);
}

// By the request's path alone: a sender given by its well-known name is matched only once Qt
// has learnt the name's owner, which a thread without an event loop never does. The sender is
// checked when an answer arrives.
void PortalRequest::Subscribe(const QString& path) {
    if (bus.connect(QString(), path, RequestInterface, ResponseSignal, this, ResponseSlot)) {
        subscribed << path;
    }
}

PortalRequest::Call PortalRequest::CallState() {
    if (!reply.isFinished()) {
        return Call::Waiting;
    }
    if (reply.isError()) {
        return reply.error().type() == QDBusError::NoReply ? Call::NoReply : Call::NoPortal;
    }
    // Portals older than the handle token give a request path of their own choice.
    if (!replyPathSubscribed) {
        if (const QString path = reply.value().path(); path != expectedPath) {
            Subscribe(path);
        }
        replyPathSubscribed = true;
    }
    return Call::Accepted;
}

const std::optional<PortalRequest::Answer>& PortalRequest::Answered() {
    if (!answer && thread() == QThread::currentThread()) {
        QCoreApplication::sendPostedEvents(this);
        TakeAnswers();
    }
    return answer;
}

// Any peer on the bus may send a signal down the request's path: only the one that owns the
// portal's name answers. The owner is asked when an answer comes, as the bus may have had to
// start the portal for the call.
void PortalRequest::TakeAnswers() {
    for (Candidate& candidate : candidates) {
        if (portalOwner.isEmpty()) {
            portalOwner = bus.interface()->serviceOwner(PortalService).value();
        }
        if (!answer && !portalOwner.isEmpty() && candidate.sender == portalOwner) {
            answer = std::move(candidate.answer);
        }
    }
    candidates.clear();
}

void PortalRequest::OnResponse(uint code, const QVariantMap& values, const QDBusMessage& message) {
    candidates.push_back({message.service(), {code, values}});
}

QString PortalRequest::Path() {
    return CallState() == Call::Accepted ? reply.value().path() : expectedPath;
}

bool PortalRequest::HeldByBackend() {
    const QDBusReply<QStringList> names = bus.interface()->registeredServiceNames();
    if (!names.isValid()) {
        return false;
    }
    // Asked all at once, so that a backend that does not answer costs its patience only once.
    std::vector<QDBusPendingCall> looks;
    for (const QString& name : names.value()) {
        if (MayBeBackend(name)) {
            looks.push_back(bus.asyncCall(QDBusMessage::createMethodCall(
                                              name, Path(),
                                              QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                              QStringLiteral("Introspect")),
                                          BackendPatience));
        }
    }
    bool held = false;
    for (QDBusPendingCall& look : looks) {
        look.waitForFinished();
        const QDBusPendingReply<QString> description = look;
        held = held ||
               (description.isValid() && description.value().contains(BackendRequestInterface));
    }
    return held;
}
