#pragma once

#include "CurlConnection.h"

// An SFTP connection over SSH. SFTP has no current directory: the directory entered is
// remembered, and every path is named from it.
class CurlSftpConnection final : public CurlConnection {
public:
    // The server sends status codes rather than text: the response is the wording of the
    // last failed request's status.
    bool GetLastResponseInfo(std::string& response, std::size_t maxLength) const override;

private:
    friend class CurlConnection;
    CurlSftpConnection(CURL* handle, std::string serverUrl);

    bool Configure(const CurlConnectionOptions& options) override;
    bool LogIn() override;
    bool Enter(const std::string& directory) override;
    bool Store(std::FILE* file, curl_off_t size, const std::string& remoteName) override;
    bool Rename(const std::string& existingName, const std::string& newName) override;
    bool Delete(const std::string& name) override;
    RemoteSize FileSize(const std::string& remoteName, std::uint64_t& size) override;
    std::uint32_t VerificationError() const override;

    // Runs SFTP commands, whose paths the caller quoted, after a request of the current
    // directory; a command that begins with "*" may fail.
    bool Commands(const std::vector<std::string>& commands);
    // The absolute remote path of `name` in the current directory.
    std::string RemotePath(const std::string& name) const;

    static int CheckHostKey(CURL*, const curl_khkey* known, const curl_khkey* found,
                            curl_khmatch match, void* connection);

    // How the SSH server's host key compared with the known ones.
    curl_khmatch hostKeyMatch = CURLKHMATCH_MISSING;
};
