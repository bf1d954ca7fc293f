#pragma once

#include "CurlInternet.h"
#include "CurlUploadSource.h"
#include "InternetErrorCodes.h"
#include "RemoteLocation.h"
#include "ServerReplies.h"

#include <cstdio>
#include <curl/curl.h>
#include <memory>
#include <string>
#include <vector>

struct CurlConnectionOptions {
    CurlTimeouts timeouts;
    CurlTrust trust;
    Transport transport = Transport::Ftp;
    // FTP only: SFTP has no data connections.
    bool passive = true;
    AbortCheck abortCheck;
    CurlFaults faults;
    // Object storage: the region requests are signed for.
    std::string region;
};

struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;
// Appends every line of `lines` to `list`; false when libcurl could not take one.
bool AppendAll(CurlList& list, const std::vector<std::string>& lines);

// One control connection on one libcurl handle, which keeps the connection open between its
// requests: the login, the directory change, every store and every rename travel on it. Once
// libcurl has lost the connection every later request fails, rather than logging in anew
// behind the caller's back. This part is what FTP and SFTP share: the handle's options, the
// checks of names and local files, the requests and the error codes of their results.
class CurlConnection : public FtpConnection {
public:
    // Connects to `serverUrl` ("ftp://host:port" or "sftp://host:port") and logs in. Null on
    // failure, with the failure's code in `error`.
    template <class Connection>
    static std::unique_ptr<Connection>
    Open(const std::string& serverUrl, const std::string& login, const std::string& password,
         const CurlConnectionOptions& options, std::uint32_t& error);

    bool SetCurrentDirectory(const std::string& directory) final;
    bool PutFile(const std::string& localPath, const std::string& remoteName) final;
    bool RenameFile(const std::string& existingName, const std::string& newName) final;
    bool DeleteFile(const std::string& name) final;
    RemoteSize GetFileSize(const std::string& remoteName, std::uint64_t& size) final;
    std::uint64_t GetSentSize() const final { return sentSize; }
    std::uint32_t GetLastError() const final { return lastError; }

    // False when `text` holds a line break or a zero byte, which would end the command it is
    // sent in and begin another.
    static bool FitsOneCommand(const std::string& text);
    // False when a remote name or directory holds a control character (0x00-0x1F, 0x7F):
    // a line break would begin another command, and libcurl refuses the others only once it
    // has given up the connection.
    static bool IsPlainName(const std::string& name);
    // Every byte but the unreserved ones is escaped, so that no text can change the shape of
    // the URL.
    static std::string Escaped(const std::string& text);
    // "/" and every segment of `path` escaped on its own, each followed by "/": no name can
    // add a segment, a query or a fragment, and a request signed over it is signed as the
    // server reads it.
    static std::string EscapedFolder(const std::string& path);
    // The code of a TLS certificate that `handle` could not verify.
    static std::uint32_t CertificateError(CURL* handle);

protected:
    CurlConnection(CURL* handle, std::string serverUrl);

    // The transport's own options, set once before the login.
    virtual bool Configure(const CurlConnectionOptions& options) = 0;
    virtual bool LogIn() = 0;
    // Makes the request that fails when `directory` cannot be entered.
    virtual bool Enter(const std::string& directory) = 0;
    // The names were checked, and the file is open: `size` is its size now.
    virtual bool Store(std::FILE* file, curl_off_t size, const std::string& remoteName) = 0;
    virtual bool Rename(const std::string& existingName, const std::string& newName) = 0;
    virtual bool Delete(const std::string& name) = 0;
    virtual RemoteSize FileSize(const std::string& remoteName, std::uint64_t& size) = 0;
    // The codes of a refused login and of a server whose identity could not be verified.
    virtual std::uint32_t LoginError() const { return InternetError::LoginFailure; }
    virtual std::uint32_t VerificationError() const = 0;

    // A request that transfers nothing, followed by `commandsAfter` where there are any.
    bool Ask(const std::string& path, const std::vector<std::string>& commandsAfter = {});
    // A request that stores `file`, read no further than `size`.
    bool Upload(std::FILE* file, curl_off_t size, const std::string& path);
    bool Fail(std::uint32_t code);

    CURL* Handle() const { return handle.get(); }
    // The directory entered; empty while in the login directory.
    const std::string& Directory() const { return directory; }
    const ServerReplies& Replies() const { return replies; }
    // libcurl's wording of the last request's failure with a line end; empty after a success.
    const std::string& FailureText() const { return failureText; }

private:
    struct HandleDeleter {
        void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    };

    bool ConfigureShared(const std::string& login, const std::string& password,
                         const CurlConnectionOptions& options);
    bool Request(const std::string& path, bool store, curl_slist* commandsAfter);
    bool Perform(const std::string& path);
    std::uint32_t ErrorOf(CURLcode result) const;

    static int CheckAbort(void* connection, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    std::unique_ptr<CURL, HandleDeleter> handle;
    std::string serverUrl;
    AbortCheck abortCheck;
    std::string directory;
    ServerReplies replies;
    char failure[CURL_ERROR_SIZE] = {};
    std::string failureText;
    CurlUploadSource upload;
    std::uint32_t lastError = 0;
    std::uint64_t sentSize = 0;
    bool lost = false;
};

template <class Connection>
std::unique_ptr<Connection>
CurlConnection::Open(const std::string& serverUrl, const std::string& login,
                     const std::string& password, const CurlConnectionOptions& options,
                     std::uint32_t& error) {
    CURL* handle = curl_easy_init();
    if (!handle) {
        error = InternetError::InternalError;
        return nullptr;
    }
    std::unique_ptr<Connection> connection(new Connection(handle, serverUrl));
    CurlConnection& shared = *connection;
    if (!shared.ConfigureShared(login, password, options) || !shared.Configure(options)) {
        error = InternetError::InternalError;
        return nullptr;
    }
    if (!shared.LogIn()) {
        error = shared.lastError;
        return nullptr;
    }
    return connection;
}
