#pragma once

#include "CurlInternet.h"
#include "ServerReplies.h"

#include <cstdio>
#include <curl/curl.h>
#include <memory>
#include <vector>

// Plain FTP, FTP over explicit TLS, or SFTP over SSH.
enum class Transport { Ftp, Ftps, Sftp };

struct CurlConnectionOptions {
    CurlTimeouts timeouts;
    CurlTrust trust;
    Transport transport = Transport::Ftp;
    bool passive = true;
    AbortCheck abortCheck;
};

// One control connection on one libcurl handle, which keeps the connection open between its
// requests: the login, the directory change, every store and every rename travel on it. Once
// libcurl has lost the connection every later request fails, rather than logging in anew
// behind the caller's back. Over SFTP, which has no current directory, the directory is
// remembered here and every path is named from it.
class CurlFtpConnection final : public FtpConnection {
public:
    // Connects to `serverUrl` ("ftp://host:port" or "sftp://host:port") and logs in. Null on
    // failure, with the failure's code in `error`.
    static std::unique_ptr<CurlFtpConnection>
    Open(const std::string& serverUrl, const std::string& login, const std::string& password,
         const CurlConnectionOptions& options, std::uint32_t& error);

    bool SetCurrentDirectory(const std::string& directory) override;
    bool PutFile(const std::string& localPath, const std::string& remoteName) override;
    bool RenameFile(const std::string& existingName, const std::string& newName) override;
    bool DeleteFile(const std::string& name) override;
    RemoteSize GetFileSize(const std::string& remoteName, std::uint64_t& size) override;
    std::uint64_t GetSentSize() const override { return sentSize; }
    std::uint32_t GetLastError() const override { return lastError; }
    // Over SFTP, whose server sends status codes rather than text, the response is the
    // wording of the last failed request's status.
    bool GetLastResponseInfo(std::string& response, std::size_t maxLength) const override;

    // False when `text` holds a line break or a zero byte, which would end the command it is
    // sent in and begin another.
    static bool FitsOneCommand(const std::string& text);
    // False when a remote name or directory holds a control character (0x00-0x1F, 0x7F):
    // a line break would begin another command, and libcurl refuses the others only once it
    // has given up the connection.
    static bool IsPlainName(const std::string& name);

private:
    struct HandleDeleter {
        void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    };
    struct ListDeleter {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };

    CurlFtpConnection(CURL* handle, std::string serverUrl, Transport transport);

    bool Configure(const std::string& login, const std::string& password,
                   const CurlConnectionOptions& options);
    bool LogIn();
    // Sends one FTP command in the current directory; true when its reply is of `replyClass`
    // ('2' completion, '3' more to come).
    bool Command(const std::string& command, char replyClass);
    // Sends one FTP command in the current directory, whatever its reply; false only when
    // the request itself failed.
    bool Send(const std::string& command);
    RemoteSize FtpFileSize(const std::string& remoteName, std::uint64_t& size);
    RemoteSize SftpFileSize(const std::string& remoteName, std::uint64_t& size);
    bool SftpRename(const std::string& existingName, const std::string& newName);
    // Runs SFTP commands, whose paths the caller quoted, after a request of the current
    // directory; a command that begins with "*" may fail.
    bool SftpCommands(const std::vector<std::string>& commands);
    bool StoreFile(std::FILE* file, curl_off_t size, const std::string& remoteName);
    // The URL path of `name` in the current directory, or of the directory itself.
    std::string PathOf(const std::string& inDirectory, const std::string& name) const;
    bool Perform(const std::string& path);
    bool Fail(std::uint32_t code);
    std::uint32_t ErrorOf(CURLcode result) const;
    std::uint32_t LoginError() const;
    std::uint32_t VerificationError() const;

    static int CheckAbort(void* connection, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static int CheckHostKey(CURL*, const curl_khkey* known, const curl_khkey* found,
                            curl_khmatch match, void* connection);

    std::unique_ptr<CURL, HandleDeleter> handle;
    std::string serverUrl;
    Transport transport;
    AbortCheck abortCheck;
    // The directory entered; empty while in the login directory.
    std::string directory;
    ServerReplies replies;
    // libcurl's wording of the last failure; over SFTP the last response.
    char failure[CURL_ERROR_SIZE] = {};
    std::string sftpResponse;
    // How the SSH server's host key compared with the known ones.
    curl_khmatch hostKeyMatch = CURLKHMATCH_MISSING;
    // A command that does nothing, sent first where a request must begin with a command.
    std::unique_ptr<curl_slist, ListDeleter> noop;
    std::uint32_t lastError = 0;
    std::uint64_t sentSize = 0;
    bool loggedIn = false;
    bool lost = false;
};
