#include "SingleInstance.h"

#include "RuntimeFolder.h"

#include <QGuiApplication>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>

namespace {

constexpr int AnswerTimeout = 5000;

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

} // namespace

QString SingleInstance::SocketPath() {
    const QString folder = QString::fromStdString(UserRuntimeFolder());
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/vellicor-") + DisplayName();
}

SingleInstance::SingleInstance(QString socketPath) : socketPath(std::move(socketPath)) {}

bool SingleInstance::Claim(std::function<void()> onLaterCopy) {
    if (socketPath.isEmpty()) {
        return true;
    }
    // Two copies started together must not both find the socket free.
    QLockFile lock(socketPath + QStringLiteral(".lock"));
    lock.tryLock(AnswerTimeout);
    if (AskRunningCopy()) {
        return false;
    }
    comeForward = std::move(onLaterCopy);
    Listen();
    return true;
}

// The running copy answers by closing the connection once it has come forward.
bool SingleInstance::AskRunningCopy() {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(AnswerTimeout)) {
        return false;
    }
    socket.write("open\n");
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
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            comeForward();
            socket->disconnectFromServer();
        }
    });
}
