#pragma once

#include "CurlConnection.h"

#include <cstdio>
#include <curl/curl.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A publishing target spoken to over HTTP or HTTPS, one request at a time on one libcurl
// handle, which keeps the connection open between requests where the server lets it (HTTP
// may close it at any time: the next request then connects again). This part is what the
// HTTP targets share: the handle's options, the checks of names and local files, the
// requests, the status line and the error codes of their results.
class CurlHttpConnection : public PublishTarget {
public:
    ~CurlHttpConnection() override;

    bool PutFile(const std::string& localPath, const std::string& remoteName) final;
    std::uint64_t GetSentSize() const final { return sentSize; }
    std::uint32_t GetLastError() const final { return lastError; }
    // The status line, and the server's own code of the error where its body names one.
    bool GetLastResponseInfo(std::string& response, std::size_t maxLength) const final;

    // The part after the last dot of `name`, as a web server tells the browser what it is.
    static const char* ContentType(const std::string& name);

protected:
    struct Response {
        long status = 0;
        std::string statusLine;
        // Header names in lower case; the last value of a repeated header.
        std::map<std::string, std::string> headers;
        // The start of the body, where an error is named.
        std::string body;
    };

    // `baseUrl` is "https://host:port" or "http://host:port", without a path.
    CurlHttpConnection(CURL* handle, std::string baseUrl);
    // Sets the handle's options; false when libcurl refuses one.
    bool Configure(const std::string& login, const std::string& password,
                   const CurlConnectionOptions& options);

    // The names were checked, and the file is open: `size` is its size now.
    virtual bool Store(std::FILE* file, curl_off_t size, const std::string& remoteName) = 0;

    // One request of `method` for `path` (escaped already) with `headers`; with `file`, its
    // body is the file, read no further than `size`. False when no answer came (the code is
    // set); the answer, whatever its status, is in LastResponse.
    bool Request(const std::string& method, const std::string& path,
                 const std::vector<std::string>& headers, std::FILE* file = nullptr,
                 curl_off_t size = 0);
    // A request whose answer must have a 2xx status; otherwise the code of the status.
    bool Succeeds(const std::string& method, const std::string& path,
                  const std::vector<std::string>& headers, std::FILE* file = nullptr,
                  curl_off_t size = 0);
    // The system code that names the cause of a refusal with `response`'s status.
    virtual std::uint32_t StatusError(const Response& response) const;
    // The server's own name of the error in a refusal's body; empty where it names none.
    virtual std::string ErrorName(const Response& response) const;

    bool Fail(std::uint32_t code);
    // Fails before any request is made: no server's answer goes with it.
    bool Refuse(std::uint32_t code);
    // The result and the response of the last request, kept for the report of a store when
    // a verification follows it.
    struct Saved {
        Response response;
        std::uint32_t error;
    };
    Saved Save() const { return {last, lastError}; }
    void Restore(Saved saved);
    void StoreSucceeded(curl_off_t size) { sentSize = static_cast<std::uint64_t>(size); }

    const Response& LastResponse() const { return last; }
    // The size a successful answer gives in its Content-Length: Known, or NotOffered where it
    // gives none that can be read.
    static RemoteSize ContentLength(const Response& answer, std::uint64_t& size);
    const std::string& BaseUrl() const { return baseUrl; }
    CURL* Handle() const { return handle.get(); }

private:
    struct HandleDeleter {
        void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    };

    std::uint32_t TransportError(CURLcode result) const;

    static std::size_t TakeHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* self);
    static int CheckAbort(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    std::unique_ptr<CURL, HandleDeleter> handle;
    std::string baseUrl;
    AbortCheck abortCheck;
    Response last;
    CurlUploadSource upload;
    std::uint32_t lastError = 0;
    std::uint64_t sentSize = 0;
};
