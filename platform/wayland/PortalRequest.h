#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

// One non-interactive request to the desktop's screenshot portal, on a bus connection of its
// own: the portal ends the requests of a peer that leaves the bus, so the connection lasts as
// long as the request may still be answered. Only the answer of the portal itself (the peer
// that owns its name) counts. Answers are taken on the thread that sent the request, which
// need not run an event loop.
class PortalRequest : public QObject {
    Q_OBJECT

public:
    struct Answer {
        unsigned response = 0; // 0 success, 1 cancelled, 2 (and above) refused or failed
        QVariantMap results;
    };
    enum class Call { Waiting, Accepted, NoPortal, NoReply };

    // Sends the request, with `patience` for the portal to accept it; null without a bus.
    static std::unique_ptr<PortalRequest> Send(std::chrono::milliseconds patience);
    ~PortalRequest() override;
    PortalRequest(const PortalRequest&) = delete;
    PortalRequest& operator=(const PortalRequest&) = delete;

    // How the call that made the request went so far.
    Call CallState();
    // The portal's answer, once it has come; on another thread than the sender's, only an
    // answer already looked at there.
    const std::optional<Answer>& Answered();
    // Whether one of the portal's backends still holds the request: a question of the
    // desktop's on the screen, or a picture still being taken. The portal itself keeps a request
    // it gave up on (GNOME's, when its question is not answered within 25 s), so only the
    // backends' hold counts.
    bool HeldByBackend();
    // When the request was sent, on the clock that stamps files.
    const timespec& Requested() const { return requested; }
    QDBusConnection& Bus() { return bus; }

public slots:
    void OnResponse(uint code, const QVariantMap& values, const QDBusMessage& message);

private:
    explicit PortalRequest(const QString& token);
    void Subscribe(const QString& path);
    void TakeAnswers();
    QString Path();

    struct Candidate {
        QString sender; // the unique bus name it came from
        Answer answer;
    };

    QString token;
    QDBusConnection bus;
    QString expectedPath;
    QStringList subscribed;
    QDBusPendingReply<QDBusObjectPath> reply;
    bool replyPathSubscribed = false;
    timespec requested{};
    QString portalOwner;
    std::vector<Candidate> candidates; // arrived, not yet looked at
    std::optional<Answer> answer;
};
