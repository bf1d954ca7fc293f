#include "PortalScreenshot.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QVariantMap>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// Why the picture the portal named must not be used, said after the file's path.
constexpr const char* FileStart = "the desktop's screenshot file ";
constexpr const char* LinkReason = " is a link";
constexpr const char* NotRegularReason = " is not a regular file";
constexpr const char* ForeignReason = " belongs to another user";
constexpr const char* OtherNamesReason = " has more than one name";
constexpr const char* OldReason = " was not written for this request";
constexpr const char* OpenFolderReason = " lies in a folder that others can write";

// The kernel stamps files with its coarse clock: a file written after this moment never
// carries an earlier time.
timespec FileClockNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

bool WrittenSince(const struct stat& info, const timespec& since) {
    return info.st_mtim.tv_sec > since.tv_sec ||
           (info.st_mtim.tv_sec == since.tv_sec && info.st_mtim.tv_nsec >= since.tv_nsec);
}

// Nobody but its owner can put a file in the folder or replace one there.
bool FolderClosedToOthers(const QByteArray& file) {
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(file)).absolutePath());
    struct stat info {};
    return stat(folder.constData(), &info) == 0 &&
           ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0);
}

// Why the open picture must not be used; null when it may.
const char* DistrustOf(const struct stat& info, const QByteArray& file, const timespec& requested) {
    if (!S_ISREG(info.st_mode)) {
        return NotRegularReason;
    }
    if (info.st_uid != geteuid()) {
        return ForeignReason;
    }
    if (info.st_nlink != 1) {
        return OtherNamesReason;
    }
    if (!WrittenSince(info, requested)) {
        return OldReason;
    }
    return FolderClosedToOthers(file) ? nullptr : OpenFolderReason;
}

// Reads the picture at `file`, which the portal wrote for the request sent at `requested`, and
// removes it; a file it must not trust is neither read nor removed.
PortalScreenshot::Result ReadPicture(const QByteArray& file, const timespec& requested) {
    const auto untrusted = [&](const char* reason) {
        return PortalScreenshot::Result{
            PortalScreenshot::Outcome::Untrusted, {}, FileStart + file.toStdString() + reason};
    };
    const int descriptor = open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return errno == ELOOP ? untrusted(LinkReason) : PortalScreenshot::Result{};
    }
    struct stat info {};
    const char* reason =
        fstat(descriptor, &info) == 0 ? DistrustOf(info, file, requested) : NotRegularReason;
    if (reason) {
        close(descriptor);
        return untrusted(reason);
    }
    QImage image;
    {
        QFile picture;
        if (picture.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            image.load(&picture, nullptr);
        }
    }
    close(descriptor);
    // Only the file that was read: its folder is nobody else's, so the name still leads there.
    struct stat now {};
    if (lstat(file.constData(), &now) == 0 && now.st_dev == info.st_dev &&
        now.st_ino == info.st_ino) {
        unlink(file.constData());
    }
    if (image.isNull()) {
        return {};
    }
    return {PortalScreenshot::Outcome::Taken, std::move(image), {}};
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
    struct Answer {
        QString sender; // the unique bus name it came from
        unsigned response = 0;
        QVariantMap results;
    };
    std::vector<Answer> answers; // not yet looked at

public slots:
    void OnResponse(uint code, const QVariantMap& values, const QDBusMessage& message) {
        answers.push_back({message.service(), code, values});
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
    // Qt has learnt the name's owner, which a thread without an event loop never does. The
    // sender is checked when an answer arrives.
    const auto subscribe = [&](const QString& path) {
        if (bus.connect(QString(), path, RequestInterface, QStringLiteral("Response"), &answer,
                        SLOT(OnResponse(uint, QVariantMap, QDBusMessage)))) {
            subscribed << path;
        }
    };
    const auto unsubscribeAll = [&] {
        for (const QString& path : subscribed) {
            bus.disconnect(QString(), path, RequestInterface, QStringLiteral("Response"), &answer,
                           SLOT(OnResponse(uint, QVariantMap, QDBusMessage)));
        }
    };
    subscribe(expectedPath);

    QDBusMessage call = QDBusMessage::createMethodCall(
        PortalService, PortalPath, ScreenshotInterface, QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("interactive"), false},
                        {QStringLiteral("modal"), false}};
    const timespec requested = FileClockNow();
    QDBusPendingReply<QDBusObjectPath> reply =
        bus.asyncCall(call, static_cast<int>(patience.count()));
    // Any peer on the bus may send a signal down the request's path: only the one that owns
    // the portal's name answers. The owner is asked when an answer comes, as the bus may have
    // had to start the portal for the call.
    QString portalOwner;
    std::optional<PortalAnswer::Answer> accepted;
    const auto takeAnswers = [&] {
        for (PortalAnswer::Answer& candidate : answer.answers) {
            if (portalOwner.isEmpty()) {
                portalOwner = bus.interface()->serviceOwner(PortalService).value();
            }
            if (!accepted && candidate.sender == portalOwner && !portalOwner.isEmpty()) {
                accepted = std::move(candidate);
            }
        }
        answer.answers.clear();
        return accepted.has_value();
    };

    // Answers arrive as events posted to this thread, which need not run an event loop of its
    // own (the worker of a run has none): they are taken here between two looks at the stop.
    Result result{Outcome::TimedOut, {}, {}};
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool subscribedToReplyPath = false;
    while (true) {
        QCoreApplication::sendPostedEvents(&answer);
        if (takeAnswers()) {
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
    if (!accepted) {
        return result;
    }
    if (accepted->response != ResponseSuccess) {
        return {Outcome::Refused, {}, {}};
    }
    const QUrl uri(accepted->results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile()) {
        return {};
    }
    return ReadPicture(QFile::encodeName(uri.toLocalFile()), requested);
}

#include "PortalScreenshot.moc"
