#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QString>
#include <functional>
#include <string>

class QLocalSocket;

// One copy of the program per user and display. The first copy listens on a local socket in
// the user's runtime folder; a later copy finds it there, asks it to come forward and ends.
//
// The request is one line: "open", then, where the later copy has one, a space and the
// activation token of its start (which a Wayland compositor wants before it lets a window come
// forward). A copy that does not read the line comes forward all the same.
class SingleInstance {
public:
    using ComeForward = std::function<void(const std::string& activationToken)>;

    // The socket of the current user and display: "<runtime folder>/vellicor-<display>" (see
    // UserRuntimeFolder); empty when the user has no private folder for it.
    static QString SocketPath();
    // The request that a later copy with `activationToken` (empty: none) sends.
    static QByteArray OpenRequest(const std::string& activationToken);
    // The activation token of a request as received; empty where it has none, where its line
    // has no end, or where what stands there is no token (printable ASCII without spaces, at
    // most MaxTokenLength).
    static std::string ActivationTokenOf(const QByteArray& request);

    static constexpr int MaxTokenLength = 1024;

    explicit SingleInstance(QString socketPath = SocketPath());

    // True when this is the first copy, which from now on calls `comeForward` with the later
    // copy's activation token (empty: none) whenever a later copy starts; also true when no
    // socket can be had, so that the program still runs (an empty path is no socket). False
    // when a running copy was asked to come forward, with the token `activationToken` gives. A
    // socket whose copy ended without removing it is taken over.
    bool Claim(ComeForward comeForward, const std::function<std::string()>& activationToken = {});

private:
    bool AskRunningCopy(const std::function<std::string()>& activationToken);
    void Listen();
    void Answer(QLocalSocket& socket);

    QString socketPath;
    QLocalServer server;
    ComeForward comeForward;
};
