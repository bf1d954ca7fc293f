#include "CurlFtpConnection.h"

#include <charconv>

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

} // namespace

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
    return Upload(file, size, PathIn(Directory(), remoteName));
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
