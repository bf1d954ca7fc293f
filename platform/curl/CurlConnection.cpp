#include "CurlConnection.h"

#include "RegularFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <sys/stat.h>

namespace {

using namespace InternetError;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::size_t TakeReply(char* data, std::size_t size, std::size_t count, void* userData) {
    static_cast<ServerReplies*>(userData)->Feed(data, size * count);
    return size * count;
}

// Nothing is downloaded; whatever might come is dropped rather than written to the output.
std::size_t DropData(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

std::uint32_t OpenError(int error) {
    return error == ENOENT || error == ENOTDIR ? FileNotFound : AccessDenied;
}

} // namespace

bool CurlConnection::FitsOneCommand(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool CurlConnection::IsPlainName(const std::string& name) {
    return std::ranges::none_of(name, [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

std::string CurlConnection::Escaped(const std::string& text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += hex[c >> 4];
            escaped += hex[c & 0xF];
        }
    }
    return escaped;
}

std::string CurlConnection::EscapedFolder(const std::string& path) {
    std::string escaped = "/";
    std::size_t begin = 0;
    while (begin <= path.size()) {
        std::size_t end = path.find('/', begin);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > begin) {
            escaped += Escaped(path.substr(begin, end - begin)) + "/";
        }
        begin = end + 1;
    }
    return escaped;
}

CurlConnection::CurlConnection(CURL* handle, std::string serverUrl)
    : handle(handle), serverUrl(std::move(serverUrl)) {}

bool CurlConnection::ConfigureShared(const std::string& login, const std::string& password,
                                     const CurlConnectionOptions& options) {
    CURL* h = handle.get();
    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(h, option, value) == CURLE_OK;
    };
    const long stall = static_cast<long>(options.timeouts.stall.count());

    set(CURLOPT_NOSIGNAL, 1L);
    // Without a user name an FTP login is anonymous, as "USER" with an empty name would fail.
    if (!login.empty()) {
        set(CURLOPT_USERNAME, login.c_str());
        set(CURLOPT_PASSWORD, password.c_str());
    }
    set(CURLOPT_PATH_AS_IS, 1L);
    set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.timeouts.connect.count()));
    set(CURLOPT_SERVER_RESPONSE_TIMEOUT, stall);
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, stall);
    set(CURLOPT_HEADERFUNCTION, TakeReply);
    set(CURLOPT_HEADERDATA, &replies);
    set(CURLOPT_WRITEFUNCTION, DropData);
    set(CURLOPT_READFUNCTION, CurlUploadSource::Read);
    set(CURLOPT_READDATA, &upload);
    set(CURLOPT_ERRORBUFFER, failure);
    if (options.abortCheck) {
        abortCheck = options.abortCheck;
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_XFERINFOFUNCTION, CheckAbort);
        set(CURLOPT_XFERINFODATA, this);
    }
    return ok;
}

// libcurl asks this about once a second while it waits, and at every piece of data it moves.
int CurlConnection::CheckAbort(void* connection, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<CurlConnection*>(connection)->abortCheck() ? 1 : 0;
}

bool CurlConnection::SetCurrentDirectory(const std::string& newDirectory) {
    if (!IsPlainName(newDirectory)) {
        return Fail(InvalidParameter);
    }
    if (!Enter(newDirectory)) {
        return false;
    }
    directory = newDirectory;
    return true;
}

bool CurlConnection::PutFile(const std::string& localPath, const std::string& remoteName) {
    if (!IsPlainName(remoteName)) {
        return Fail(InvalidParameter);
    }
    const std::unique_ptr<std::FILE, FileCloser> file(OpenRegularFile(localPath));
    if (!file) {
        return Fail(OpenError(errno));
    }
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0) {
        return Fail(AccessDenied);
    }
    return Store(file.get(), status.st_size, remoteName);
}

bool CurlConnection::RenameFile(const std::string& existingName, const std::string& newName) {
    if (!IsPlainName(existingName) || !IsPlainName(newName)) {
        return Fail(InvalidParameter);
    }
    return Rename(existingName, newName);
}

bool CurlConnection::DeleteFile(const std::string& name) {
    if (!IsPlainName(name)) {
        return Fail(InvalidParameter);
    }
    return Delete(name);
}

RemoteSize CurlConnection::GetFileSize(const std::string& remoteName, std::uint64_t& size) {
    if (!IsPlainName(remoteName)) {
        Fail(InvalidParameter);
        return RemoteSize::Failed;
    }
    const ServerReplies storeReplies = replies;
    const std::string storeFailure = failureText;
    const RemoteSize answer = FileSize(remoteName, size);
    replies = storeReplies;
    failureText = storeFailure;
    return answer;
}

bool AppendAll(CurlList& list, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        curl_slist* longer = curl_slist_append(list.get(), line.c_str());
        if (!longer) {
            return false;
        }
        list.release();
        list.reset(longer);
    }
    return true;
}

bool CurlConnection::Ask(const std::string& path, const std::vector<std::string>& commandsAfter) {
    CurlList list;
    if (!AppendAll(list, commandsAfter)) {
        return Fail(InternalError);
    }
    return Request(path, false, list.get());
}

bool CurlConnection::Upload(std::FILE* file, curl_off_t size, const std::string& path) {
    upload = {file, size, size};
    curl_easy_setopt(handle.get(), CURLOPT_INFILESIZE_LARGE, size);
    const bool stored = Request(path, true, nullptr);
    const bool readFailed = upload.readFailed;
    upload = {};
    if (readFailed) {
        return Fail(AccessDenied);
    }
    if (stored) {
        sentSize = static_cast<std::uint64_t>(size);
    }
    return stored;
}

// One handle serves every kind of request, so each request says whether it stores or
// transfers nothing, and which commands follow it; the list is the caller's, and is taken
// off the handle before it is freed.
bool CurlConnection::Request(const std::string& path, bool store, curl_slist* commandsAfter) {
    CURL* h = handle.get();
    if (store) {
        curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    }
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, commandsAfter);
    const bool performed = Perform(path);
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, nullptr);
    return performed;
}

bool CurlConnection::Perform(const std::string& path) {
    if (lost) {
        return Fail(ConnectionAborted);
    }
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, (serverUrl + path).c_str());
    failure[0] = '\0';
    const CURLcode result = curl_easy_perform(h);
    failureText = result == CURLE_OK || !failure[0] ? "" : std::string(failure) + "\r\n";
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(h, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
        socket == CURL_SOCKET_BAD) {
        lost = true;
    }
    return result == CURLE_OK || Fail(ErrorOf(result));
}

bool CurlConnection::Fail(std::uint32_t code) {
    lastError = code;
    return false;
}

std::uint32_t CurlConnection::ErrorOf(CURLcode result) const {
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return NameNotResolved;
    case CURLE_COULDNT_CONNECT:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_CANT_GET_HOST:
        return CannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return Timeout;
    case CURLE_ABORTED_BY_CALLBACK:
        return OperationCancelled;
    case CURLE_LOGIN_DENIED:
        return LoginError();
    case CURLE_PEER_FAILED_VERIFICATION:
        return VerificationError();
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return UnknownCertificateAuthority;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return SecureChannelError;
    case CURLE_SEND_ERROR:
        return ConnectionReset;
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return ConnectionAborted;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_UPLOAD_FAILED:
    case CURLE_QUOTE_ERROR:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_PRET_FAILED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_REMOTE_FILE_EXISTS:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSH:
        return ExtendedError;
    default:
        return InternalError;
    }
}

// The X.509 verification result tells a certificate for another host from one of an unknown
// issuer or out of date. libcurl checks the host name itself after the chain verified, and
// leaves the result at 0 or the unspecified 1 when the name is what failed.
std::uint32_t CurlConnection::CertificateError(CURL* handle) {
    long result = 0;
    curl_easy_getinfo(handle, CURLINFO_SSL_VERIFYRESULT, &result);
    switch (result) {
    case 0:
    case 1:
    case 62: // host name mismatch
    case 64: // IP address mismatch
        return CertificateNameInvalid;
    case 9:  // not yet valid
    case 10: // expired
        return CertificateDateInvalid;
    case 2:  // issuer's certificate not found
    case 18: // self-signed
    case 19: // self-signed authority in the chain
    case 20: // issuer not found in the store
    case 21: // unable to verify the first certificate
        return UnknownCertificateAuthority;
    default:
        return CertificateInvalid;
    }
}
