#pragma once

#include <QLocalServer>
#include <QString>
#include <functional>

// One copy of the program per user and display. The first copy listens on a local socket in
// the user's runtime folder; a later copy finds it there, asks it to come forward and ends.
class SingleInstance {
public:
    // The socket of the current user and display: "<runtime folder>/vellicor-<display>" (see
    // UserRuntimeFolder); empty when the user has no private folder for it.
    static QString SocketPath();

    explicit SingleInstance(QString socketPath = SocketPath());

    // True when this is the first copy, which from now on calls `comeForward` whenever a
    // later copy starts; also true when no socket can be had, so that the program still
    // runs (an empty path is no socket). False when a running copy was asked to come forward. A
    // socket whose copy ended without removing it is taken over.
    bool Claim(std::function<void()> comeForward);

private:
    bool AskRunningCopy();
    void Listen();

    QString socketPath;
    QLocalServer server;
    std::function<void()> comeForward;
};
