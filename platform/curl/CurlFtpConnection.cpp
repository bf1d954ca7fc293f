#include "CurlFtpConnection.h"

#include "InternetErrorCodes.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace InternetError;

constexpr char CompletionReply = '2';
constexpr char IntermediateReply = '3';

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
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
std::string FtpPathIn(const std::string& directory, const std::string& name) {
    return directory.empty() ? "/" + Escaped(name) : "/" + Escaped(directory + "/" + name);
}

// The absolute remote path of `name` in `directory`; libcurl reads a leading "/~/" as the
// login directory.
std::string SftpPathIn(const std::string& directory, const std::string& name) {
    if (directory.empty())
        return "/~/" + name;
    return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

// A path as an argument of an SFTP command: quoted, so that no space or quote in it can split
// it or add an argument.
std::string Quoted(const std::string& path) {
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// A file of the user's OpenSSH folder (~/.ssh); empty when the user has no home.
std::string UserSshFile(const char* name) {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    return home ? std::string(home) + "/.ssh/" + name : std::string();
}

// libcurl 7.87 and 7.88 begin an active-mode data connection before its TLS handshake, and
// the server refuses the data; passive data connections are protected as they should be.
bool ActiveTlsBroken() {
    const unsigned version = curl_version_info(CURLVERSION_NOW)->version_num;
    return version >= 0x075700 && version < 0x080000;
}

// Opened without waiting, so that a named pipe in the list cannot hold the upload until some
// writer comes; anything but a regular file is refused as access denied.
std::FILE* OpenRegularFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        errno = EACCES;
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (!file)
        close(fd);
    return file;
}

// Before 8.6, libcurl keeps its place in the replies of a reused FTP connection in the
// previous request's buffer, which is freed by then; the first command it sends moves it.
bool StaleReplyBuffer() {
    return curl_version_info(CURLVERSION_NOW)->version_num < 0x080600;
}

// Before 8.9, libcurl closes a TLS 1.3 data connection with the server's session tickets
// unread, so the connection ends in a reset that can throw away the end of an upload still
// in the server's buffers. TLS 1.2 sends its tickets within the handshake.
bool Tls13UploadsLoseData() {
    return curl_version_info(CURLVERSION_NOW)->version_num < 0x080900;
}

std::uint32_t OpenError(int error) {
    return error == ENOENT || error == ENOTDIR ? FileNotFound : AccessDenied;
}

} // namespace

bool CurlFtpConnection::FitsOneCommand(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool CurlFtpConnection::IsPlainName(const std::string& name) {
    return std::ranges::none_of(name, [](unsigned char c) { return c < 0x20 || c == 0x7F; });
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
    std::unique_ptr<CurlFtpConnection> connection(
        new CurlFtpConnection(handle, serverUrl, options.transport));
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

CurlFtpConnection::CurlFtpConnection(CURL* handle, std::string serverUrl, Transport transport)
    : handle(handle), serverUrl(std::move(serverUrl)), transport(transport),
      noop(curl_slist_append(nullptr, "*NOOP")) {}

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
    set(CURLOPT_PROTOCOLS_STR, transport == Transport::Sftp ? "sftp" : "ftp");
    // Without a user name an FTP login is anonymous, as "USER" with an empty name would fail.
    if (!login.empty()) {
        set(CURLOPT_USERNAME, login.c_str());
        set(CURLOPT_PASSWORD, password.c_str());
    }
    set(CURLOPT_PATH_AS_IS, 1L);
    set(CURLOPT_CONNECTTIMEOUT, connect);
    set(CURLOPT_SERVER_RESPONSE_TIMEOUT, stall);
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, stall);
    set(CURLOPT_HEADERFUNCTION, TakeReply);
    set(CURLOPT_HEADERDATA, &replies);
    set(CURLOPT_WRITEFUNCTION, DropData);
    set(CURLOPT_ERRORBUFFER, failure);
    if (options.abortCheck) {
        abortCheck = options.abortCheck;
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_XFERINFOFUNCTION, CheckAbort);
        set(CURLOPT_XFERINFODATA, this);
    }
    if (transport == Transport::Sftp) {
        // The host key must be one the user has accepted; anything else ends the connection,
        // and a user without a home, who has no known hosts, gets no connection at all.
        const std::string& knownHosts = options.trust.knownHostsFile.empty()
                                            ? UserSshFile("known_hosts")
                                            : options.trust.knownHostsFile;
        const std::string identity =
            options.trust.identityFile.empty() ? UserSshFile("id_rsa") : options.trust.identityFile;
        ok = ok && !knownHosts.empty();
        set(CURLOPT_SSH_KNOWNHOSTS, knownHosts.c_str());
        set(CURLOPT_SSH_KEYFUNCTION, CheckHostKey);
        set(CURLOPT_SSH_KEYDATA, this);
        set(CURLOPT_SSH_AUTH_TYPES, long{CURLSSH_AUTH_PUBLICKEY | CURLSSH_AUTH_PASSWORD |
                                         CURLSSH_AUTH_KEYBOARD | CURLSSH_AUTH_AGENT});
        // Named always, so that libcurl never looks for a key in the current directory.
        set(CURLOPT_SSH_PRIVATE_KEYFILE, identity.c_str());
        return ok;
    }
    set(CURLOPT_FTP_FILEMETHOD, long{CURLFTPMETHOD_SINGLECWD});
    // Data connections go to the server of the control connection, whatever address a passive
    // reply names, so that no reply can send the files to another host.
    set(CURLOPT_FTP_SKIP_PASV_IP, 1L);
    // Active mode: the server connects back to the address of the control connection.
    if (!options.passive && !(transport == Transport::Ftps && ActiveTlsBroken()))
        set(CURLOPT_FTPPORT, "-");
    set(CURLOPT_ACCEPTTIMEOUT_MS, stall * 1000);
    if (transport == Transport::Ftps) {
        // TLS before the login and on every data connection, or no connection at all; the
        // certificate must lead to a trusted authority and name the server.
        set(CURLOPT_USE_SSL, long{CURLUSESSL_ALL});
        set(CURLOPT_FTPSSLAUTH, long{CURLFTPAUTH_TLS});
        if (Tls13UploadsLoseData())
            set(CURLOPT_SSLVERSION,
                long{CURL_SSLVERSION_TLSv1_2} | long{CURL_SSLVERSION_MAX_TLSv1_2});
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.trust.caFile.empty()) {
            set(CURLOPT_CAINFO, options.trust.caFile.c_str());
            set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        }
    }
    return ok;
}

bool CurlFtpConnection::LogIn() {
    curl_easy_setopt(handle.get(), CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(handle.get(), CURLOPT_NOBODY, 1L);
    return Perform(PathOf("", ""));
}

// libcurl asks this about once a second while it waits, and at every piece of data it moves.
int CurlFtpConnection::CheckAbort(void* connection, curl_off_t, curl_off_t, curl_off_t,
                                  curl_off_t) {
    return static_cast<CurlFtpConnection*>(connection)->abortCheck() ? 1 : 0;
}

int CurlFtpConnection::CheckHostKey(CURL*, const curl_khkey*, const curl_khkey*, curl_khmatch match,
                                    void* connection) {
    static_cast<CurlFtpConnection*>(connection)->hostKeyMatch = match;
    return match == CURLKHMATCH_OK ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
}

std::string CurlFtpConnection::PathOf(const std::string& inDirectory,
                                      const std::string& name) const {
    if (transport != Transport::Sftp)
        return FtpPathIn(inDirectory, name);
    // Every slash escaped too: libcurl takes the path as it decodes it.
    return "/" + Escaped(SftpPathIn(inDirectory, name).substr(1));
}

bool CurlFtpConnection::SetCurrentDirectory(const std::string& newDirectory) {
    if (!IsPlainName(newDirectory))
        return Fail(InvalidParameter);
    curl_easy_setopt(handle.get(), CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(handle.get(), CURLOPT_NOBODY, 1L);
    // Over SFTP, opening "directory/." is what fails for a directory that is not there or is
    // a file, without listing what it holds.
    const bool entered = transport == Transport::Sftp ? Perform(PathOf(newDirectory, "."))
                                                      : Perform(PathOf(newDirectory, ""));
    if (!entered)
        return false;
    directory = newDirectory;
    return true;
}

bool CurlFtpConnection::PutFile(const std::string& localPath, const std::string& remoteName) {
    if (!IsPlainName(remoteName))
        return Fail(InvalidParameter);
    const std::unique_ptr<std::FILE, FileCloser> file(OpenRegularFile(localPath));
    if (!file)
        return Fail(OpenError(errno));
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0)
        return Fail(AccessDenied);
    // libcurl stores only under a name; without one the command goes as it is, for the server
    // to answer.
    if (remoteName.empty() && transport != Transport::Sftp)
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
    const bool stored = Perform(PathOf(directory, remoteName));
    curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(h, CURLOPT_READDATA, nullptr);
    if (source.readFailed)
        return Fail(AccessDenied);
    if (stored)
        sentSize = static_cast<std::uint64_t>(size);
    return stored;
}

RemoteSize CurlFtpConnection::GetFileSize(const std::string& remoteName, std::uint64_t& size) {
    if (!IsPlainName(remoteName)) {
        Fail(InvalidParameter);
        return RemoteSize::Failed;
    }
    const ServerReplies storeReplies = replies;
    const std::string storeResponse = sftpResponse;
    const RemoteSize answer = transport == Transport::Sftp ? SftpFileSize(remoteName, size)
                                                           : FtpFileSize(remoteName, size);
    replies = storeReplies;
    sftpResponse = storeResponse;
    return answer;
}

// "213 <size>"; any other reply, a refusal of the command among them, tells no size.
RemoteSize CurlFtpConnection::FtpFileSize(const std::string& remoteName, std::uint64_t& size) {
    const std::size_t repliesBefore = replies.Count();
    if (!Send("SIZE " + remoteName))
        return RemoteSize::Failed;
    const std::string& reply = replies.Last();
    if (replies.Count() == repliesBefore || replies.LastCode() != "213" || reply.size() < 5)
        return RemoteSize::NotOffered;
    const char* end = reply.data() + reply.size();
    const auto [next, error] = std::from_chars(reply.data() + 4, end, size);
    return error == std::errc() && (next == end || *next == '\r' || *next == '\n')
               ? RemoteSize::Known
               : RemoteSize::NotOffered;
}

// The file's attributes, which libcurl reads when it is asked for a file without its body.
RemoteSize CurlFtpConnection::SftpFileSize(const std::string& remoteName, std::uint64_t& size) {
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    if (!Perform(PathOf(directory, remoteName)))
        return RemoteSize::Failed;
    curl_off_t length = -1;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
        return RemoteSize::NotOffered;
    size = static_cast<std::uint64_t>(length);
    return RemoteSize::Known;
}

bool CurlFtpConnection::RenameFile(const std::string& existingName, const std::string& newName) {
    if (!IsPlainName(existingName) || !IsPlainName(newName))
        return Fail(InvalidParameter);
    if (transport == Transport::Sftp)
        return SftpRename(existingName, newName);
    return Command("RNFR " + existingName, IntermediateReply) &&
           Command("RNTO " + newName, CompletionReply);
}

// An SFTP server of version 3 renames no file over another, so the old file is removed first
// (a missing one is no failure); a reader may miss the file for that moment, but never sees a
// part of it.
bool CurlFtpConnection::SftpRename(const std::string& existingName, const std::string& newName) {
    const std::string from = Quoted(SftpPathIn(directory, existingName));
    const std::string to = Quoted(SftpPathIn(directory, newName));
    return SftpCommands({"*rm " + to, "rename " + from + " " + to});
}

bool CurlFtpConnection::SftpCommands(const std::vector<std::string>& commands) {
    std::unique_ptr<curl_slist, ListDeleter> list;
    for (const std::string& command : commands) {
        curl_slist* longer = curl_slist_append(list.get(), command.c_str());
        if (!longer)
            return Fail(InternalError);
        list.release();
        list.reset(longer);
    }
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, list.get());
    const bool done = Perform(PathOf(directory, ""));
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, nullptr);
    return done;
}

bool CurlFtpConnection::DeleteFile(const std::string& name) {
    if (!IsPlainName(name))
        return Fail(InvalidParameter);
    if (transport == Transport::Sftp)
        return SftpCommands({"rm " + Quoted(SftpPathIn(directory, name))});
    return Command("DELE " + name, CompletionReply);
}

bool CurlFtpConnection::Command(const std::string& command, char replyClass) {
    const std::size_t repliesBefore = replies.Count();
    if (!Send(command))
        return false;
    if (replies.Count() == repliesBefore || replies.LastCode()[0] != replyClass)
        return Fail(ExtendedError);
    return true;
}

bool CurlFtpConnection::Send(const std::string& command) {
    // The asterisk lets libcurl accept a refusal, so that it keeps the connection; the reply
    // is judged by the caller.
    const std::unique_ptr<curl_slist, ListDeleter> commands(
        curl_slist_append(nullptr, ("*" + command).c_str()));
    if (!commands)
        return Fail(InternalError);
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, commands.get());
    const bool performed = Perform(PathOf(directory, ""));
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, nullptr);
    return performed;
}

bool CurlFtpConnection::Perform(const std::string& path) {
    if (lost)
        return Fail(ConnectionAborted);
    curl_easy_setopt(handle.get(), CURLOPT_URL, (serverUrl + path).c_str());
    // Every request on the open connection begins by sending a command, so that libcurl
    // never reads what a server sent beyond its last reply out of a buffer it has freed.
    const bool firstCommand = loggedIn && transport != Transport::Sftp && StaleReplyBuffer();
    curl_easy_setopt(handle.get(), CURLOPT_QUOTE, firstCommand ? noop.get() : nullptr);
    failure[0] = '\0';
    const CURLcode result = curl_easy_perform(handle.get());
    loggedIn = true;
    if (transport == Transport::Sftp)
        sftpResponse = result == CURLE_OK || !failure[0] ? "" : std::string(failure) + "\r\n";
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

// The server refuses a user name right after its greeting, a password after asking for it.
std::uint32_t CurlFtpConnection::LoginError() const {
    if (replies.PreviousCode() == "220")
        return IncorrectUserName;
    if (replies.PreviousCode() == "331")
        return IncorrectPassword;
    return LoginFailure;
}

// The X.509 verification result tells a certificate for another host from one of an unknown
// issuer or out of date. libcurl checks the host name itself after the chain verified, and
// leaves the result at 0 or the unspecified 1 when the name is what failed.
std::uint32_t CurlFtpConnection::VerificationError() const {
    if (transport == Transport::Sftp)
        return hostKeyMatch == CURLKHMATCH_MISMATCH ? SecurityCheckFailed
                                                    : UnknownCertificateAuthority;
    long result = 0;
    curl_easy_getinfo(handle.get(), CURLINFO_SSL_VERIFYRESULT, &result);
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

bool CurlFtpConnection::GetLastResponseInfo(std::string& response, std::size_t maxLength) const {
    if (transport == Transport::Sftp) {
        response = sftpResponse.substr(0, maxLength);
        return !sftpResponse.empty();
    }
    if (replies.Count() == 0)
        return false;
    response = replies.Last().substr(0, maxLength);
    return true;
}
