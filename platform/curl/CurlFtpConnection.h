#pragma once

#include "CurlConnection.h"

// An FTP control connection, plain or over explicit TLS. Its own commands (SIZE, RNFR, RNTO,
// DELE) follow a request of the current directory, whose replies are read from the control
// connection.
class CurlFtpConnection final : public CurlConnection {
public:
    bool GetLastResponseInfo(std::string& response, std::size_t maxLength) const override;

    // Before 8.6, libcurl keeps its place in the replies of a reused FTP connection in the
    // previous request's buffer, which is freed by then; the first command it sends moves it.
    // With such a libcurl every request after the login begins with a NOOP.
    static bool BeginsRequestsWithNoop();

private:
    friend class CurlConnection;
    CurlFtpConnection(CURL* handle, std::string serverUrl);

    bool Configure(const CurlConnectionOptions& options) override;
    bool LogIn() override;
    bool Enter(const std::string& directory) override;
    bool Store(std::FILE* file, curl_off_t size, const std::string& remoteName) override;
    bool Rename(const std::string& existingName, const std::string& newName) override;
    bool Delete(const std::string& name) override;
    RemoteSize FileSize(const std::string& remoteName, std::uint64_t& size) override;
    std::uint32_t LoginError() const override;
    std::uint32_t VerificationError() const override;

    // Sends one FTP command in the current directory; true when its reply is of `replyClass`
    // ('2' completion, '3' more to come).
    bool Command(const std::string& command, char replyClass);
    // Sends one FTP command in the current directory, whatever its reply; false only when
    // the request itself failed.
    bool Send(const std::string& command);

    // Active mode: libcurl's socket-options callback, told of the data connection it accepted;
    // refuses one that does not come from the server's address, so that a local user who
    // reaches the data port first gets nothing.
    static int AcceptOnlyFromServer(void* connection, curl_socket_t socket, curlsocktype purpose);

    // A command that does nothing, sent first where a request must begin with a command.
    CurlList noop;
    std::string serverAddress;          // of the control connection, as libcurl writes it
    bool refusedDataConnection = false; // by the last store
};
