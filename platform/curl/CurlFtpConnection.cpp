#include "CurlFtpConnection.h"

#include "InternetErrorCodes.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {

using namespace InternetError;

constexpr char CompletionReply = '2';
constexpr char IntermediateReply = '3';

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct ListFreer {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The local file of a store, read no further than the size it had when the store began, so
// that the server is told the size and a shortened file fails instead of being cut short.
struct UploadSource {
    std::FILE* file;
    curl_off_t remaining;
    bool readFailed = false;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* userData) {
    auto& source = *static_cast<UploadSource*>(userData);
    const size_t wanted =
        std::min<curl_off_t>(static_cast<curl_off_t>(size * count), source.remaining);
    if (wanted == 0)
        return 0;
    const size_t got = std::fread(buffer, 1, wanted, source.file);
    if (got < wanted) {
        source.readFailed = true;
        return CURL_READFUNC_ABORT;
    }
    source.remaining -= static_cast<curl_off_t>(got);
    return got;
}

size_t TakeReply(char* data, size_t size, size_t count, void* userData) {
    static_cast<ServerReplies*>(userData)->Feed(data, size * count);
    return size * count;
}

// Nothing is downloaded; whatever might come is dropped rather than written to the output.
size_t DropData(char*, size_t size, size_t count, void*) {
    return size * count;
}

// Every byte but the unreserved ones is escaped, the slashes of a directory included, so that
// the whole directory is changed to in one step and no text can change the shape of the URL.
std::string Escaped(const std::string& text) {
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

// The URL path of `name` in `directory`; with the method of a single CWD, libcurl enters the
// directory (only when it is not in it already) and then names the file alone.
std::string PathIn(const std::string& directory, const std::string& name) {
    return directory.empty() ? "/" + Escaped(name) : "/" + Escaped(directory + "/" + name);
}

std::uint32_t OpenError(int error) {
    return error == ENOENT || error == ENOTDIR ? FileNotFound : AccessDenied;
}

} // namespace

bool CurlFtpConnection::FitsOneCommand(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::unique_ptr<CurlFtpConnection> CurlFtpConnection::Open(const std::string& serverUrl,
                                                           const std::string& login,
                                                           const std::string& password,
                                                           const CurlConnectionOptions& options,
                                                           std::uint32_t& error) {
    CURL* handle = curl_easy_init();
    if (!handle) {
        error = InternalError;
        return nullptr;
    }
    std::unique_ptr<CurlFtpConnection> connection(new CurlFtpConnection(handle, serverUrl));
    if (!connection->Configure(login, password, options)) {
        error = InternalError;
        return nullptr;
    }
    if (!connection->LogIn()) {
        error = connection->lastError;
        return nullptr;
    }
    return connection;
}

CurlFtpConnection::CurlFtpConnection(CURL* handle, std::string serverUrl)
    : handle(handle), serverUrl(std::move(serverUrl)) {}

bool CurlFtpConnection::Configure(const std::string& login, const std::string& password,
                                  const CurlConnectionOptions& options) {
    CURL* h = handle.get();
    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(h, option, value) == CURLE_OK;
    };
    const long connect = static_cast<long>(options.timeouts.connect.count());
    const long stall = static_cast<long>(options.timeouts.stall.count());

    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "ftp");
    // Without a user name the login is anonymous, as "USER" with an empty name would fail.
    if (!login.empty()) {
        set(CURLOPT_USERNAME, login.c_str());
        set(CURLOPT_PASSWORD, password.c_str());
    }
    set(CURLOPT_FTP_FILEMETHOD, long{CURLFTPMETHOD_SINGLECWD});
    set(CURLOPT_PATH_AS_IS, 1L);
    // Active mode: the server connects back to the address of the control connection.
    if (!options.passive)
        set(CURLOPT_FTPPORT, "-");
    set(CURLOPT_CONNECTTIMEOUT, connect);
    set(CURLOPT_SERVER_RESPONSE_TIMEOUT, stall);
    set(CURLOPT_ACCEPTTIMEOUT_MS, stall * 1000);
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, stall);
    set(CURLOPT_HEADERFUNCTION, TakeReply);
    set(CURLOPT_HEADERDATA, &replies);
    set(CURLOPT_WRITEFUNCTION, DropData);
    return ok;
}

bool CurlFtpConnection::LogIn() {
    curl_easy_setopt(handle.get(), CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(handle.get(), CURLOPT_NOBODY, 1L);
    return Perform("/");
}

bool CurlFtpConnection::SetCurrentDirectory(const std::string& newDirectory) {
    if (!FitsOneCommand(newDirectory))
        return Fail(InvalidParameter);
    curl_easy_setopt(handle.get(), CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(handle.get(), CURLOPT_NOBODY, 1L);
    if (!Perform(PathIn(newDirectory, "")))
        return false;
    directory = newDirectory;
    return true;
}

bool CurlFtpConnection::PutFile(const std::string& localPath, const std::string& remoteName) {
    if (!FitsOneCommand(remoteName))
        return Fail(InvalidParameter);
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(localPath.c_str(), "rb"));
    if (!file)
        return Fail(OpenError(errno));
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode))
        return Fail(AccessDenied);
    // libcurl stores only under a name; without one the command goes as it is, for the server
    // to answer.
    if (remoteName.empty())
        return Command("STOR ", CompletionReply);
    return StoreFile(file.get(), status.st_size, remoteName);
}

bool CurlFtpConnection::StoreFile(std::FILE* file, curl_off_t size, const std::string& remoteName) {
    UploadSource source{file, size};
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(h, CURLOPT_READDATA, &source);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, size);
    const bool stored = Perform(PathIn(directory, remoteName));
    curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(h, CURLOPT_READDATA, nullptr);
    if (source.readFailed)
        return Fail(AccessDenied);
    return stored;
}

bool CurlFtpConnection::RenameFile(const std::string& existingName, const std::string& newName) {
    if (!FitsOneCommand(existingName) || !FitsOneCommand(newName))
        return Fail(InvalidParameter);
    return Command("RNFR " + existingName, IntermediateReply) &&
           Command("RNTO " + newName, CompletionReply);
}

bool CurlFtpConnection::Command(const std::string& command, char replyClass) {
    // The asterisk lets libcurl accept a refusal, so that it keeps the connection; the reply
    // is judged here.
    const std::unique_ptr<curl_slist, ListFreer> commands(
        curl_slist_append(nullptr, ("*" + command).c_str()));
    if (!commands)
        return Fail(InternalError);
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, commands.get());
    const std::size_t repliesBefore = replies.Count();
    const bool performed = Perform(PathIn(directory, ""));
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, nullptr);
    if (!performed)
        return false;
    if (replies.Count() == repliesBefore || replies.LastCode()[0] != replyClass)
        return Fail(ExtendedError);
    return true;
}

bool CurlFtpConnection::Perform(const std::string& path) {
    if (lost)
        return Fail(ConnectionAborted);
    curl_easy_setopt(handle.get(), CURLOPT_URL, (serverUrl + path).c_str());
    const CURLcode result = curl_easy_perform(handle.get());
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(handle.get(), CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
        socket == CURL_SOCKET_BAD)
        lost = true;
    return result == CURLE_OK || Fail(ErrorOf(result));
}

bool CurlFtpConnection::Fail(std::uint32_t code) {
    lastError = code;
    return false;
}

std::uint32_t CurlFtpConnection::ErrorOf(CURLcode result) const {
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
    case CURLE_LOGIN_DENIED:
        return LoginError();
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
        return ExtendedError;
    default:
        return InternalError;
    }
}

// The server refuses a user name right after its greeting, a password after asking for it.
std::uint32_t CurlFtpConnection::LoginError() const {
    if (replies.PreviousCode() == "220")
        return IncorrectUserName;
    if (replies.PreviousCode() == "331")
        return IncorrectPassword;
    return LoginFailure;
}

bool CurlFtpConnection::GetLastResponseInfo(std::string& response, std::size_t maxLength) const {
    if (replies.Count() == 0)
        return false;
    response = replies.Last().substr(0, maxLength);
    return true;
}
