#include "SingleInstance.h"

#include "RuntimeFolder.h"

#include <QGuiApplication>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

constexpr int AnswerTimeout = 5000;
constexpr char OpenCommand[] = "open";
// "open", a space, the token and the line feed.
constexpr qsizetype MaxRequestLength = sizeof(OpenCommand) + SingleInstance::MaxTokenLength + 1;

// The display the program shows on, as a file name: ":1.0" and ":1" are one display.
QString DisplayName() {
    const bool wayland = QGuiApplication::platformName() == QStringLiteral("wayland");
    QString display = qEnvironmentVariable(wayland ? "WAYLAND_DISPLAY" : "DISPLAY");
    if (!wayland) {
        display.remove(QRegularExpression(QStringLiteral("\\.[0-9]+$")));
    }
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return display.isEmpty() ? QStringLiteral("default") : display;
}

bool IsToken(const QByteArray& text) {
    return !text.isEmpty() && text.size() <= SingleInstance::MaxTokenLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < '\x7f'; });
}

} // namespace

QString SingleInstance::SocketPath() {
    const QString folder = QString::fromStdString(UserRuntimeFolder());
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/vellicor-") + DisplayName();
}

QByteArray SingleInstance::OpenRequest(const std::string& activationToken) {
    QByteArray request(OpenCommand);
    const QByteArray token = QByteArray::fromStdString(activationToken);
    if (IsToken(token)) {
        request += ' ' + token;
    }
    return request + '\n';
}

std::string SingleInstance::ActivationTokenOf(const QByteArray& request) {
    // A line without its end was cut short: what stands there may be part of a token.
    const qsizetype end = request.indexOf('\n');
    const QByteArray line = request.left(end);
    const QByteArray prefix = QByteArray(OpenCommand) + ' ';
    if (end < 0 || !line.startsWith(prefix)) {
        return {};
    }
    const QByteArray token = line.mid(prefix.size());
    return IsToken(token) ? token.toStdString() : std::string();
}

SingleInstance::SingleInstance(QString socketPath) : socketPath(std::move(socketPath)) {}

bool SingleInstance::Claim(ComeForward onLaterCopy,
                           const std::function<std::string()>& activationToken) {
    if (socketPath.isEmpty()) {
        return true;
    }
    // Two copies started together must not both find the socket free.
    QLockFile lock(socketPath + QStringLiteral(".lock"));
    lock.tryLock(AnswerTimeout);
    if (AskRunningCopy(activationToken)) {
        return false;
    }
    comeForward = std::move(onLaterCopy);
    Listen();
    return true;
}

// The running copy answers by closing the connection once it has come forward.
bool SingleInstance::AskRunningCopy(const std::function<std::string()>& activationToken) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(AnswerTimeout)) {
        return false;
    }
    socket.write(OpenRequest(activationToken ? activationToken() : std::string()));
    socket.waitForBytesWritten(AnswerTimeout);
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(AnswerTimeout);
    }
    return true;
}

void SingleInstance::Listen() {
    // Nobody answered: a socket left there belongs to a copy that ended without removing it.
    QLocalServer::removeServer(socketPath);
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(socketPath)) {
        qWarning("Vellicor: no other copy can find this one: %s", qPrintable(server.errorString()));
        return;
    }
    QObject::connect(&server, &QLocalServer::newConnection, &server, [this] {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            Answer(*socket);
        }
    });
}

// Comes forward once the request's line is in, or the later copy has gone, or it has kept
// silent for the answer's time; whatever it sent, it asked to come forward.
void SingleInstance::Answer(QLocalSocket& socket) {
    struct Request {
        bool answered = false;
        bool waitedEnough = false;
    };
    auto request = std::make_shared<Request>();
    const auto answer = [this, socket = &socket, request] {
        const bool complete =
            socket->canReadLine() || socket->bytesAvailable() >= MaxRequestLength ||
            socket->state() != QLocalSocket::ConnectedState || request->waitedEnough;
        if (request->answered || !complete) {
            return;
        }
        request->answered = true;
        comeForward(ActivationTokenOf(socket->read(MaxRequestLength)));
        socket->disconnectFromServer();
    };
    QObject::connect(&socket, &QLocalSocket::disconnected, &socket, &QObject::deleteLater);
    QObject::connect(&socket, &QLocalSocket::readyRead, &socket, answer);
    QObject::connect(&socket, &QLocalSocket::disconnected, &socket, answer);
    QTimer::singleShot(AnswerTimeout, &socket, [request, answer] {
        request->waitedEnough = true;
        answer();
    });
    answer();
}
