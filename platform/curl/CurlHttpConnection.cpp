#include "CurlHttpConnection.h"

#include "RegularFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <sys/stat.h>

namespace {

using namespace InternetError;

// Enough of a refusal's body for the error's name; the rest is read and dropped.
constexpr std::size_t BodyKept = 4096;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct ContentTypeOf {
    const char* extension;
    const char* type;
};

constexpr ContentTypeOf ContentTypes[] = {
    {"gif", "image/gif"},   {"html", "text/html"}, {"htm", "text/html"},
    {"webp", "image/webp"}, {"txt", "text/plain"},
};

std::string Lower(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trimmed(std::string text) {
    const auto end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    const auto begin = text.find_first_not_of(" \t");
    return begin == std::string::npos ? std::string() : text.substr(begin);
}

// An error that names itself as object storage does: <Code>NoSuchBucket</Code>.
std::string CodeElement(const std::string& body) {
    const std::size_t open = body.find("<Code>");
    const std::size_t close = body.find("</Code>", open);
    if (open == std::string::npos || close == std::string::npos) {
        return "";
    }
    const std::string name = body.substr(open + 6, close - open - 6);
    return CurlConnection::IsPlainName(name) ? name : "";
}

} // namespace

CurlHttpConnection::CurlHttpConnection(CURL* handle, std::string baseUrl)
    : handle(handle), baseUrl(std::move(baseUrl)) {}

CurlHttpConnection::~CurlHttpConnection() = default;

const char* CurlHttpConnection::ContentType(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        const std::string extension = Lower(name.substr(dot + 1));
        for (const ContentTypeOf& known : ContentTypes) {
            if (extension == known.extension) {
                return known.type;
            }
        }
    }
    return "application/octet-stream";
}

bool CurlHttpConnection::Configure(const std::string& login, const std::string& password,
                                   const CurlConnectionOptions& options) {
    CURL* h = handle.get();
    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(h, option, value) == CURLE_OK;
    };
    const bool tls = baseUrl.starts_with("https:");
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, tls ? "https" : "http");
    // A redirection could lead the files and the login elsewhere: it is reported, not followed.
    set(CURLOPT_FOLLOWLOCATION, 0L);
    if (!login.empty()) {
        set(CURLOPT_USERNAME, login.c_str());
        set(CURLOPT_PASSWORD, password.c_str());
    }
    set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.timeouts.connect.count()));
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.timeouts.stall.count()));
    set(CURLOPT_HEADERFUNCTION, TakeHeader);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_WRITEFUNCTION, TakeBody);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_READFUNCTION, CurlUploadSource::Read);
    set(CURLOPT_READDATA, &upload);
    // An authentication that is settled by a first answer sends the body again.
    set(CURLOPT_SEEKFUNCTION, CurlUploadSource::Seek);
    set(CURLOPT_SEEKDATA, &upload);
    if (options.abortCheck) {
        abortCheck = options.abortCheck;
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_XFERINFOFUNCTION, CheckAbort);
        set(CURLOPT_XFERINFODATA, this);
    }
    if (tls) {
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.trust.caFile.empty()) {
            set(CURLOPT_CAINFO, options.trust.caFile.c_str());
            set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        }
    }
    return ok;
}

bool CurlHttpConnection::PutFile(const std::string& localPath, const std::string& remoteName) {
    if (!CurlConnection::IsPlainName(remoteName) || remoteName.empty()) {
        return Refuse(InvalidParameter);
    }
    const std::unique_ptr<std::FILE, FileCloser> file(OpenRegularFile(localPath));
    if (!file) {
        return Fail(errno == ENOENT || errno == ENOTDIR ? FileNotFound : AccessDenied);
    }
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0) {
        return Fail(AccessDenied);
    }
    return Store(file.get(), status.st_size, remoteName);
}

bool CurlHttpConnection::GetLastResponseInfo(std::string& response, std::size_t maxLength) const {
    if (last.statusLine.empty()) {
        return false;
    }
    const std::string name = ErrorName(last);
    response =
        (last.statusLine + "\r\n" + (name.empty() ? "" : name + "\r\n")).substr(0, maxLength);
    return true;
}

RemoteSize CurlHttpConnection::ContentLength(const Response& answer, std::uint64_t& size) {
    const auto length = answer.headers.find("content-length");
    if (answer.status < 200 || answer.status >= 300 || length == answer.headers.end()) {
        return RemoteSize::NotOffered;
    }
    const std::string& text = length->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    return error == std::errc() && end == text.data() + text.size() ? RemoteSize::Known
                                                                    : RemoteSize::NotOffered;
}

bool CurlHttpConnection::Request(const std::string& method, const std::string& path,
                                 const std::vector<std::string>& headers, std::FILE* file,
                                 curl_off_t size) {
    CURL* h = handle.get();
    CurlList list;
    if (!AppendAll(list, headers)) {
        return Fail(InternalError);
    }
    const bool head = method == "HEAD";
    curl_easy_setopt(h, CURLOPT_URL, (baseUrl + path).c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, file ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_NOBODY, head ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST,
                     head || (file && method == "PUT") ? nullptr : method.c_str());
    if (file) {
        upload = {file, size, size};
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, size);
    }
    last = {};
    const CURLcode result = curl_easy_perform(h);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
    const bool readFailed = upload.readFailed;
    upload = {};
    if (readFailed) {
        return Fail(AccessDenied);
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &last.status);
    return result == CURLE_OK || Fail(TransportError(result));
}

bool CurlHttpConnection::Succeeds(const std::string& method, const std::string& path,
                                  const std::vector<std::string>& headers, std::FILE* file,
                                  curl_off_t size) {
    if (!Request(method, path, headers, file, size)) {
        return false;
    }
    return (last.status >= 200 && last.status < 300) || Fail(StatusError(last));
}

std::uint32_t CurlHttpConnection::StatusError(const Response& response) const {
    const std::string name = ErrorName(response);
    switch (response.status) {
    case 401:
        return LogonFailure;
    case 403:
        return name == "SignatureDoesNotMatch" || name == "InvalidAccessKeyId" ? LogonFailure
                                                                               : AccessDenied;
    case 404:
    case 409:
        return PathNotFound;
    case 400:
        return name == "XAmzContentSHA256Mismatch" || name == "BadDigest" ? DataError
                                                                          : ExtendedError;
    case 405:
    case 501:
        return NotSupported;
    case 507:
        return DiskFull;
    default:
        return response.status >= 500 ? ServerFailure : ExtendedError;
    }
}

std::string CurlHttpConnection::ErrorName(const Response& response) const {
    return CodeElement(response.body);
}

bool CurlHttpConnection::Fail(std::uint32_t code) {
    lastError = code;
    return false;
}

bool CurlHttpConnection::Refuse(std::uint32_t code) {
    last = {};
    return Fail(code);
}

void CurlHttpConnection::Restore(Saved saved) {
    last = std::move(saved.response);
    lastError = saved.error;
}

std::uint32_t CurlHttpConnection::TransportError(CURLcode result) const {
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return NameNotResolved;
    case CURLE_COULDNT_CONNECT:
        return CannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return Timeout;
    case CURLE_ABORTED_BY_CALLBACK:
        return OperationCancelled;
    case CURLE_PEER_FAILED_VERIFICATION:
        return CurlConnection::CertificateError(handle.get());
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return UnknownCertificateAuthority;
    case CURLE_SSL_CONNECT_ERROR:
        return SecureChannelError;
    case CURLE_SEND_ERROR:
        return ConnectionReset;
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return ConnectionAborted;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ExtendedError;
    default:
        return InternalError;
    }
}

// Every answer begins with its status line: an interim one ("100 Continue") or one that an
// authentication answers again starts the headers afresh.
std::size_t CurlHttpConnection::TakeHeader(char* data, std::size_t size, std::size_t count,
                                           void* self) {
    auto& connection = *static_cast<CurlHttpConnection*>(self);
    const std::string line(data, size * count);
    Response& response = connection.last;
    if (line.starts_with("HTTP/")) {
        response = {};
        std::string status = Trimmed(line);
        std::ranges::replace_if(
            status, [](unsigned char c) { return c < 0x20 || c == 0x7F; }, '?');
        response.statusLine = status;
    } else if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
        response.headers[Lower(line.substr(0, colon))] = Trimmed(line.substr(colon + 1));
    }
    return size * count;
}

std::size_t CurlHttpConnection::TakeBody(char* data, std::size_t size, std::size_t count,
                                         void* self) {
    std::string& body = static_cast<CurlHttpConnection*>(self)->last.body;
    body.append(data, std::min(size * count, BodyKept - std::min(BodyKept, body.size())));
    return size * count;
}

int CurlHttpConnection::CheckAbort(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<CurlHttpConnection*>(self)->abortCheck() ? 1 : 0;
}
