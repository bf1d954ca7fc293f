#pragma once

#include "CurlInternet.h"
#include "ServerReplies.h"

#include <cstdio>
#include <curl/curl.h>
#include <memory>

struct CurlConnectionOptions {
    CurlTimeouts timeouts;
    bool passive = true;
};

// One FTP control connection on one libcurl handle, which keeps the connection open between
// its requests: the login, the directory change, every store and every rename travel on it.
// Once libcurl has lost the connection every later request fails, rather than logging in
// anew behind the caller's back.
class CurlFtpConnection final : public FtpConnection {
public:
    // Connects to `serverUrl` ("ftp://host:port") and logs in. Null on failure, with the
    // failure's code in `error`.
    static std::unique_ptr<CurlFtpConnection>
    Open(const std::string& serverUrl, const std::string& login, const std::string& password,
         const CurlConnectionOptions& options, std::uint32_t& error);

    bool SetCurrentDirectory(const std::string& directory) override;
    bool PutFile(const std::string& localPath, const std::string& remoteName) override;
    bool RenameFile(const std::string& existingName, const std::string& newName) override;
    std::uint32_t GetLastError() const override { return lastError; }
    bool GetLastResponseInfo(std::string& response, std::size_t maxLength) const override;

    // False when `text` holds a line break or a zero byte, which would end the command it is
    // sent in and begin another.
    static bool FitsOneCommand(const std::string& text);

private:
    struct HandleDeleter {
        void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    };

    CurlFtpConnection(CURL* handle, std::string serverUrl);

    bool Configure(const std::string& login, const std::string& password,
                   const CurlConnectionOptions& options);
    bool LogIn();
    // Sends one command in the current directory; true when its reply is of `replyClass`
    // ('2' completion, '3' more to come).
    bool Command(const std::string& command, char replyClass);
    bool StoreFile(std::FILE* file, curl_off_t size, const std::string& remoteName);
    bool Perform(const std::string& path);
    bool Fail(std::uint32_t code);
    std::uint32_t ErrorOf(CURLcode result) const;
    std::uint32_t LoginError() const;

    std::unique_ptr<CURL, HandleDeleter> handle;
    std::string serverUrl;
    // The directory entered; empty while in the login directory.
    std::string directory;
    ServerReplies replies;
    std::uint32_t lastError = 0;
    bool lost = false;
};
