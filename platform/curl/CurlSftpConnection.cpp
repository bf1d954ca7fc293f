#include "CurlSftpConnection.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

using namespace InternetError;

// The absolute remote path of `name` in `directory`; libcurl reads a leading "/~/" as the
// login directory.
std::string PathIn(const std::string& directory, const std::string& name) {
    if (directory.empty()) {
        return "/~/" + name;
    }
    return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

// The URL path of a remote path: every slash escaped too, as libcurl takes the path as it
// decodes it.
std::string UrlPath(const std::string& remotePath) {
    return "/" + CurlConnection::Escaped(remotePath.substr(1));
}

// A path as an argument of an SFTP command: quoted, so that no space or quote in it can split
// it or add an argument.
std::string Quoted(const std::string& path) {
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '\'' || c == '\\') {
            quoted += '\\';
        }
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

} // namespace

CurlSftpConnection::CurlSftpConnection(CURL* handle, std::string serverUrl)
    : CurlConnection(handle, std::move(serverUrl)) {}

bool CurlSftpConnection::Configure(const CurlConnectionOptions& options) {
    CURL* h = Handle();
    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(h, option, value) == CURLE_OK;
    };
    set(CURLOPT_PROTOCOLS_STR, "sftp");
    // The host key must be one the user has accepted; anything else ends the connection, and
    // a user without a home, who has no known hosts, gets no connection at all.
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

int CurlSftpConnection::CheckHostKey(CURL*, const curl_khkey*, const curl_khkey*,
                                     curl_khmatch match, void* connection) {
    static_cast<CurlSftpConnection*>(connection)->hostKeyMatch = match;
    return match == CURLKHMATCH_OK ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
}

std::string CurlSftpConnection::RemotePath(const std::string& name) const {
    return PathIn(Directory(), name);
}

bool CurlSftpConnection::LogIn() {
    return Ask(UrlPath(PathIn("", "")));
}

// Opening "directory/." is what fails for a directory that is not there or is a file,
// without listing what it holds.
bool CurlSftpConnection::Enter(const std::string& directory) {
    return Ask(UrlPath(PathIn(directory, ".")));
}

bool CurlSftpConnection::Store(std::FILE* file, curl_off_t size, const std::string& remoteName) {
    return Upload(file, size, UrlPath(RemotePath(remoteName)));
}

// The file's attributes, which libcurl reads when it is asked for a file without its body.
RemoteSize CurlSftpConnection::FileSize(const std::string& remoteName, std::uint64_t& size) {
    if (!Ask(UrlPath(RemotePath(remoteName)))) {
        return RemoteSize::Failed;
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(Handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
        length < 0) {
        return RemoteSize::NotOffered;
    }
    size = static_cast<std::uint64_t>(length);
    return RemoteSize::Known;
}

// An SFTP server of version 3 renames no file over another, so the old file is removed first
// (a missing one is no failure); a reader may miss the file for that moment, but never sees a
// part of it.
bool CurlSftpConnection::Rename(const std::string& existingName, const std::string& newName) {
    const std::string from = Quoted(RemotePath(existingName));
    const std::string to = Quoted(RemotePath(newName));
    return Commands({"*rm " + to, "rename " + from + " " + to});
}

bool CurlSftpConnection::Delete(const std::string& name) {
    return Commands({"rm " + Quoted(RemotePath(name))});
}

bool CurlSftpConnection::Commands(const std::vector<std::string>& commands) {
    return Ask(UrlPath(RemotePath("")), commands);
}

std::uint32_t CurlSftpConnection::VerificationError() const {
    return hostKeyMatch == CURLKHMATCH_MISMATCH ? SecurityCheckFailed : UnknownCertificateAuthority;
}

bool CurlSftpConnection::GetLastResponseInfo(std::string& response, std::size_t maxLength) const {
    response = FailureText().substr(0, maxLength);
    return !FailureText().empty();
}
