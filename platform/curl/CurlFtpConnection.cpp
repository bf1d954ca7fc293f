#include "CurlFtpConnection.h"

#include <arpa/inet.h>
#include <charconv>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using namespace InternetError;

constexpr char CompletionReply = '2';
constexpr char IntermediateReply = '3';

// The URL path of `name` in `directory`, or of the directory itself; with the method of a
// single CWD, libcurl enters the directory (only when it is not in it already) and then names
// the file alone. The slashes of the directory are escaped too, so that the whole directory
// is changed to in one step.
std::string PathIn(const std::string& directory, const std::string& name) {
    return directory.empty() ? "/" + CurlConnection::Escaped(name)
                             : "/" + CurlConnection::Escaped(directory + "/" + name);
}

// libcurl 7.87 and 7.88 begin an active-mode data connection before its TLS handshake, and
// the server refuses the data; passive data connections are protected as they should be.
bool ActiveTlsBroken() {
    const unsigned version = curl_version_info(CURLVERSION_NOW)->version_num;
    return version >= 0x075700 && version < 0x080000;
}

// Before 8.9, libcurl closes a TLS 1.3 data connection with the server's session tickets
// unread, so the connection ends in a reset that can throw away the end of an upload still
// in the server's buffers. TLS 1.2 sends its tickets within the handshake.
bool Tls13UploadsLoseData() {
    return curl_version_info(CURLVERSION_NOW)->version_num < 0x080900;
}

// The address of a connected socket's peer in the form libcurl gives the server's
// (CURLINFO_PRIMARY_IP); an IPv4 peer of an IPv6 socket as IPv4. Empty when it has none.
std::string PeerAddress(curl_socket_t socket) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
        return {};
    }
    char text[INET6_ADDRSTRLEN] = "";
    if (peer.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, text, sizeof text);
    } else if (peer.ss_family == AF_INET6) {
        const in6_addr& address = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&address)) {
            inet_ntop(AF_INET, address.s6_addr + 12, text, sizeof text);
        } else {
            inet_ntop(AF_INET6, &address, text, sizeof text);
        }
    }
    return text;
}

} // namespace

int CurlFtpConnection::AcceptOnlyFromServer(void* connection, curl_socket_t socket,
                                            curlsocktype purpose) {
    if (purpose != CURLSOCKTYPE_ACCEPT) {
        return CURL_SOCKOPT_OK;
    }
    auto& self = *static_cast<CurlFtpConnection*>(connection);
    self.refusedDataConnection =
        self.serverAddress.empty() || PeerAddress(socket) != self.serverAddress;
    return self.refusedDataConnection ? CURL_SOCKOPT_ERROR : CURL_SOCKOPT_OK;
}

CurlFtpConnection::CurlFtpConnection(CURL* handle, std::string serverUrl)
    : CurlConnection(handle, std::move(serverUrl)), noop(curl_slist_append(nullptr, "*NOOP")) {}

bool CurlFtpConnection::Configure(const CurlConnectionOptions& options) {
    CURL* h = Handle();
    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(h, option, value) == CURLE_OK;
    };
    const bool tls = options.transport == Transport::Ftps;
    set(CURLOPT_PROTOCOLS_STR, "ftp");
    set(CURLOPT_FTP_FILEMETHOD, long{CURLFTPMETHOD_SINGLECWD});
    // Data connections go to the server of the control connection, whatever address a passive
    // reply names, so that no reply can send the files to another host.
    set(CURLOPT_FTP_SKIP_PASV_IP, 1L);
    // Active mode: the server connects back to the address of the control connection.
    if (!options.passive && !(tls && ActiveTlsBroken())) {
        set(CURLOPT_FTPPORT, "-");
        set(CURLOPT_SOCKOPTFUNCTION, AcceptOnlyFromServer);
        set(CURLOPT_SOCKOPTDATA, static_cast<void*>(this));
    }
    set(CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(options.timeouts.stall.count()) * 1000);
    if (!tls) {
        return ok;
    }
    // TLS before the login and on every data connection, or no connection at all; the
    // certificate must lead to a trusted authority and name the server.
    set(CURLOPT_USE_SSL, long{CURLUSESSL_ALL});
    set(CURLOPT_FTPSSLAUTH, long{CURLFTPAUTH_TLS});
    if (Tls13UploadsLoseData()) {
        set(CURLOPT_SSLVERSION, long{CURL_SSLVERSION_TLSv1_2} | long{CURL_SSLVERSION_MAX_TLSv1_2});
    }
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.trust.caFile.empty()) {
        set(CURLOPT_CAINFO, options.trust.caFile.c_str());
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    return ok;
}

bool CurlFtpConnection::BeginsRequestsWithNoop() {
    return curl_version_info(CURLVERSION_NOW)->version_num < 0x080600;
}

bool CurlFtpConnection::LogIn() {
    if (!Ask(PathIn("", ""))) {
        return false;
    }
    const char* server = nullptr;
    if (curl_easy_getinfo(Handle(), CURLINFO_PRIMARY_IP, &server) == CURLE_OK && server) {
        serverAddress = server;
    }
    // Every later request on the open connection begins by sending a command, so that
    // libcurl never reads what a server sent beyond its last reply out of a buffer it has
    // freed.
    if (BeginsRequestsWithNoop()) {
        curl_easy_setopt(Handle(), CURLOPT_QUOTE, noop.get());
    }
    return true;
}

bool CurlFtpConnection::Enter(const std::string& directory) {
    return Ask(PathIn(directory, ""));
}

bool CurlFtpConnection::Store(std::FILE* file, curl_off_t size, const std::string& remoteName) {
    // libcurl stores only under a name; without one the command goes as it is, for the server
    // to answer.
    if (remoteName.empty()) {
        return Command("STOR ", CompletionReply);
    }
    refusedDataConnection = false;
    if (Upload(file, size, PathIn(Directory(), remoteName))) {
        return true;
    }
    // Not a cancel: the data connection that came was not the server's, as one that never
    // comes is not.
    return refusedDataConnection ? Fail(CannotConnect) : false;
}

// "213 <size>"; any other reply, a refusal of the command among them, tells no size.
RemoteSize CurlFtpConnection::FileSize(const std::string& remoteName, std::uint64_t& size) {
    const std::size_t repliesBefore = Replies().Count();
    if (!Send("SIZE " + remoteName)) {
        return RemoteSize::Failed;
    }
    const std::string& reply = Replies().Last();
    if (Replies().Count() == repliesBefore || Replies().LastCode() != "213" || reply.size() < 5) {
        return RemoteSize::NotOffered;
    }
    const char* end = reply.data() + reply.size();
    const auto [next, error] = std::from_chars(reply.data() + 4, end, size);
    return error == std::errc() && (next == end || *next == '\r' || *next == '\n')
               ? RemoteSize::Known
               : RemoteSize::NotOffered;
}

bool CurlFtpConnection::Rename(const std::string& existingName, const std::string& newName) {
    return Command("RNFR " + existingName, IntermediateReply) &&
           Command("RNTO " + newName, CompletionReply);
}

bool CurlFtpConnection::Delete(const std::string& name) {
    return Command("DELE " + name, CompletionReply);
}

bool CurlFtpConnection::Command(const std::string& command, char replyClass) {
    const std::size_t repliesBefore = Replies().Count();
    if (!Send(command)) {
        return false;
    }
    if (Replies().Count() == repliesBefore || Replies().LastCode()[0] != replyClass) {
        return Fail(ExtendedError);
    }
    return true;
}

// The asterisk lets libcurl accept a refusal, so that it keeps the connection; the reply is
// judged by the caller.
bool CurlFtpConnection::Send(const std::string& command) {
    return Ask(PathIn(Directory(), ""), {"*" + command});
}

// The server refuses a user name right after its greeting, a password after asking for it.
std::uint32_t CurlFtpConnection::LoginError() const {
    if (Replies().PreviousCode() == "220") {
        return IncorrectUserName;
    }
    if (Replies().PreviousCode() == "331") {
        return IncorrectPassword;
    }
    return LoginFailure;
}

std::uint32_t CurlFtpConnection::VerificationError() const {
    return CertificateError(Handle());
}

bool CurlFtpConnection::GetLastResponseInfo(std::string& response, std::size_t maxLength) const {
    if (Replies().Count() == 0) {
        return false;
    }
    response = Replies().Last().substr(0, maxLength);
    return true;
}
