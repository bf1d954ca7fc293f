#pragma once

#include "PublishTarget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The internet services the uploader needs, in the shape of the system's internet API: the
// connected state with dial-up and hang-up, a session, and a connection to the publishing
// target opened from it. Every failure is a false result or a null connection; nothing throws.

// Asked about once a second, and more often while data flows, by a connection that waits or
// transfers; true abandons what it is doing, which then fails with the code of a cancelled
// operation. An empty check never abandons anything.
using AbortCheck = std::function<bool()>;

// Connected-state flags: a modem connection, and nothing else, is exactly this value.
inline constexpr std::uint32_t InternetConnectionModem = 1;

// The FTP family's connection is one kind of publishing target.
using FtpConnection = PublishTarget;

// An internet session. Destroying it ends the session; its connections must be gone first.
class InternetSession {
public:
    virtual ~InternetSession() = default;

    // Connects and logs in; `server` may begin with a scheme, which chooses the kind of target
    // (see RemoteLocation), and carry a port ("host:2121", "[::1]:2121"), else the scheme's
    // default port is used. On failure returns null and sets `failureMessage` to the message
    // text of the failure's error code.
    virtual std::unique_ptr<PublishTarget> Connect(const std::string& server,
                                                   const std::string& login,
                                                   const std::string& password, bool passive,
                                                   std::string& failureMessage) = 0;
};

class Internet {
public:
    virtual ~Internet() = default;

    virtual std::uint32_t GetConnectedState() = 0;
    // Dials the default connection without asking the user; true when it succeeded.
    virtual bool Autodial() = 0;
    // Makes sure the network can be reached; true when it can.
    virtual bool AttemptConnect() = 0;
    // Null when no session can be opened. `agent` names the client where a protocol asks;
    // every connection of the session looks at `abortCheck`.
    virtual std::unique_ptr<InternetSession> OpenSession(const std::string& agent,
                                                         AbortCheck abortCheck) = 0;
    // Hangs up a dialled connection; true when it succeeded.
    virtual bool AutodialHangup() = 0;
};
