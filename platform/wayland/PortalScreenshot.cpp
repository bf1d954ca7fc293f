#include "PortalScreenshot.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QVariantMap>
#include <atomic>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ScreenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
constexpr auto PollStep = std::chrono::milliseconds(20);
constexpr unsigned ResponseSuccess = 0;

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

// The portal's file is removed only when it lies in a folder of its own below the temporary
// folder, the folder the portal made for it; a picture it put anywhere else (the user's
// pictures, the temporary folder itself) is left alone.
void RemovePortalFile(const QString& path) {
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    const QString temporary = QDir(QDir::tempPath()).canonicalPath();
    const QString canonicalFolder = QDir(folder).canonicalPath();
    if (temporary.isEmpty() || canonicalFolder.isEmpty() ||
        !canonicalFolder.startsWith(temporary + QLatin1Char('/'))) {
        return;
    }
    QDir dir(folder);
    if (dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) !=
        QStringList{file.fileName()}) {
        return;
    }
    if (QFile::remove(path)) {
        dir.rmdir(folder);
    }
}

struct PrivateBus {
    explicit PrivateBus(const QString& name)
        : connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)) {}
    ~PrivateBus() { QDBusConnection::disconnectFromBus(connection.name()); }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    QDBusConnection connection;
};

} // namespace

// Receives the portal's answer on the thread that waits for it.
class PortalAnswer : public QObject {
    Q_OBJECT

public:
    std::optional<unsigned> response;
    QVariantMap results;

public slots:
    void OnResponse(uint code, const QVariantMap& values) {
        if (!response) {
            response = code;
            results = values;
        }
    }
};

PortalScreenshot::Result PortalScreenshot::Take(const std::function<bool()>& stopRequested,
                                                std::chrono::milliseconds patience) {
    // A connection of this request's own: the process's shared one hands its signals over
    // through the thread that opened it, which may be busy or run no event loop at all.
    const QString token = NewToken();
    PrivateBus privateBus(token);
    QDBusConnection& bus = privateBus.connection;
    if (!bus.isConnected()) {
        return {};
    }
    const QString expectedPath = RequestPath(bus, token);
    PortalAnswer answer;
    QStringList subscribed;
    // By the request's path alone: a sender given by its well-known name is matched only once
    // Qt has learnt the name's owner, which a thread without an event loop never does, and the
    // path already holds this request's own token.
    const auto subscribe = [&](const QString& path) {
        if (bus.connect(QString(), path, RequestInterface, QStringLiteral("Response"), &answer,
                        SLOT(OnResponse(uint, QVariantMap)))) {
            subscribed << path;
        }
    };
    const auto unsubscribeAll = [&] {
        for (const QString& path : subscribed) {
            bus.disconnect(QString(), path, RequestInterface, QStringLiteral("Response"), &answer,
                           SLOT(OnResponse(uint, QVariantMap)));
        }
    };
    subscribe(expectedPath);

    QDBusMessage call = QDBusMessage::createMethodCall(
        PortalService, PortalPath, ScreenshotInterface, QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("interactive"), false},
                        {QStringLiteral("modal"), false}};
    QDBusPendingReply<QDBusObjectPath> reply =
        bus.asyncCall(call, static_cast<int>(patience.count()));

    // Answers arrive as events posted to this thread, which need not run an event loop of its
    // own (the worker of a run has none): they are taken here between two looks at the stop.
    Result result{Outcome::TimedOut, {}};
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool subscribedToReplyPath = false;
    while (true) {
        QCoreApplication::sendPostedEvents(&answer);
        if (answer.response) {
            break;
        }
        if (stopRequested && stopRequested()) {
            result.outcome = Outcome::Stopped;
            break;
        }
        if (reply.isFinished() && !subscribedToReplyPath) {
            if (reply.isError()) {
                result.outcome = reply.error().type() == QDBusError::NoReply ? Outcome::TimedOut
                                                                             : Outcome::Unavailable;
                break;
            }
            // Portals older than the handle token give a request path of their own choice.
            const QString path = reply.value().path();
            if (path != expectedPath) {
                subscribe(path);
            }
            subscribedToReplyPath = true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(PollStep);
    }
    unsubscribeAll();
    if (!answer.response) {
        return result;
    }
    if (*answer.response != ResponseSuccess) {
        return {Outcome::Refused, {}};
    }
    const QUrl uri(answer.results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile()) {
        return {};
    }
    const QString path = uri.toLocalFile();
    QImage image(path);
    RemovePortalFile(path);
    if (image.isNull()) {
        return {};
    }
    return {Outcome::Taken, std::move(image)};
}

#include "PortalScreenshot.moc"
