#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The internet services the FTP uploader needs, in the shape of the system's internet API:
// the connected state with dial-up and hang-up, a session, and an FTP connection opened from
// it. Every failure is a false result or a null connection; nothing throws.

// Asked about once a second, and more often while data flows, by a connection that waits or
// transfers; true abandons what it is doing, which then fails with the code of a cancelled
// operation. An empty check never abandons anything.
using AbortCheck = std::function<bool()>;

// Connected-state flags: a modem connection, and nothing else, is exactly this value.
inline constexpr std::uint32_t InternetConnectionModem = 1;

// What a server tells of the size of a file it holds.
enum class RemoteSize {
    Known,      // the size was told
    NotOffered, // the server does not tell sizes; the connection goes on
    Failed,     // the request failed: see GetLastError
};

// One FTP control connection, logged in. Destroying it closes the connection.
class FtpConnection {
public:
    virtual ~FtpConnection() = default;

    virtual bool SetCurrentDirectory(const std::string& directory) = 0;
    // Stores the local file under `remoteName` in the current directory, in binary mode.
    virtual bool PutFile(const std::string& localPath, const std::string& remoteName) = 0;
    virtual bool RenameFile(const std::string& existingName, const std::string& newName) = 0;
    virtual bool DeleteFile(const std::string& name) = 0;
    // The size of `remoteName` in the current directory as the server holds it. Asking leaves
    // the last response as it was, so that a failure after it still shows the store's reply.
    virtual RemoteSize GetFileSize(const std::string& remoteName, std::uint64_t& size) = 0;
    // The bytes the last successful PutFile sent: the local file's size when the store began.
    virtual std::uint64_t GetSentSize() const = 0;

    // The error code of the last operation that failed: a system code (2 file not found,
    // 5 access denied, 87 invalid parameter) or an internet code (12002 time-out, 12003 the
    // server refused: see the last response, 12017 abandoned by the abort check, 12029 cannot
    // connect, 12030/12031 connection terminated/reset).
    virtual std::uint32_t GetLastError() const = 0;
    // The server's last complete reply, every line with its "\r\n", cut to `maxLength`
    // characters; false when there is none.
    virtual bool GetLastResponseInfo(std::string& response, std::size_t maxLength) const = 0;
};

// An internet session. Destroying it ends the session; its connections must be gone first.
class InternetSession {
public:
    virtual ~InternetSession() = default;

    // Connects and logs in; `server` may carry a port ("host:2121", "[::1]:2121"), else the
    // FTP default port is used. On failure returns null and sets `failureMessage` to the
    // message text of the failure's error code.
    virtual std::unique_ptr<FtpConnection> Connect(const std::string& server,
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
