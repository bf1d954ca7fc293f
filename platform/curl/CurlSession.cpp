#include "CurlSession.h"

#include "CurlFtpConnection.h"
#include "CurlS3Connection.h"
#include "CurlSftpConnection.h"
#include "CurlWebDavConnection.h"
#include "InternetErrorCodes.h"
#include "InternetErrorTexts.h"

#include <curl/curl.h>
#include <optional>

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct HostAndPort {
    std::string host;
    std::string port; // empty: the FTP default
};

// "host", "host:port", "[address]" or "[address]:port"; false when the text is none of them.
bool SplitServer(const std::string& server, HostAndPort& parts) {
    std::string rest;
    if (server.starts_with('[')) {
        const std::size_t close = server.find(']');
        if (close == std::string::npos) {
            return false;
        }
        parts.host = server.substr(0, close + 1);
        rest = server.substr(close + 1);
    } else {
        const std::size_t colon = server.find(':');
        // More than one colon is an IPv6 address without brackets, taken as a whole.
        const bool onePort =
            colon != std::string::npos && server.find(':', colon + 1) == std::string::npos;
        parts.host = onePort ? server.substr(0, colon) : server;
        rest = onePort ? server.substr(colon) : "";
    }
    if (rest.empty()) {
        return true;
    }
    parts.port = rest.substr(1);
    return rest[0] == ':' && !parts.port.empty();
}

// Explicit TLS begins as plain FTP on the FTP port and asks for TLS before the login.
const char* UrlScheme(Transport transport) {
    switch (transport) {
    case Transport::Sftp:
        return "sftp";
    case Transport::Dav:
    case Transport::S3:
        return "https";
    case Transport::DavHttp:
    case Transport::S3Http:
        return "http";
    case Transport::Ftp:
    case Transport::Ftps:
        break;
    }
    return "ftp";
}

// The URL of the server without a path, built part by part so that libcurl checks the host
// name and the port, and no character of them can add a user or a path to the URL.
bool ServerUrl(const std::string& server, Transport transport, std::string& url) {
    HostAndPort parts;
    if (!CurlConnection::FitsOneCommand(server) || !SplitServer(server, parts)) {
        return false;
    }
    const char* scheme = UrlScheme(transport);
    const std::unique_ptr<CURLU, UrlDeleter> builder(curl_url());
    if (!builder || curl_url_set(builder.get(), CURLUPART_SCHEME, scheme, 0) != CURLUE_OK ||
        curl_url_set(builder.get(), CURLUPART_HOST, parts.host.c_str(), 0) != CURLUE_OK) {
        return false;
    }
    if (!parts.port.empty() &&
        curl_url_set(builder.get(), CURLUPART_PORT, parts.port.c_str(), 0) != CURLUE_OK) {
        return false;
    }
    char* text = nullptr;
    if (curl_url_get(builder.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) {
        return false;
    }
    url = text;
    curl_free(text);
    if (url.ends_with('/')) {
        url.pop_back();
    }
    return true;
}

// The one place where the scheme of a location chooses the implementation of its target.
std::unique_ptr<PublishTarget> OpenConnection(const std::string& serverUrl,
                                              const std::string& login, const std::string& password,
                                              const CurlConnectionOptions& options,
                                              std::uint32_t& error) {
    switch (options.transport) {
    case Transport::Sftp:
        return CurlConnection::Open<CurlSftpConnection>(serverUrl, login, password, options, error);
    case Transport::Dav:
    case Transport::DavHttp:
        return CurlWebDavConnection::Open(serverUrl, login, password, options, error);
    case Transport::S3:
    case Transport::S3Http:
        return CurlS3Connection::Open(serverUrl, login, password, options, error);
    case Transport::Ftp:
    case Transport::Ftps:
        break;
    }
    return CurlConnection::Open<CurlFtpConnection>(serverUrl, login, password, options, error);
}

} // namespace

std::unique_ptr<PublishTarget> CurlSession::Connect(const std::string& server,
                                                    const std::string& login,
                                                    const std::string& password, bool passive,
                                                    std::string& failureMessage) {
    std::uint32_t error = 0;
    std::string host = server;
    const std::optional<Transport> transport = RemoteLocation::TakeScheme(host);
    const std::string region =
        RemoteLocation::KindOf(transport.value_or(Transport::Ftp)) == TargetKind::S3
            ? RemoteLocation::TakeRegion(host)
            : "";
    std::string serverUrl;
    std::unique_ptr<PublishTarget> connection;
    if (!transport) {
        error = InternetError::UnrecognizedScheme;
    } else if (!ServerUrl(host, *transport, serverUrl)) {
        error = InternetError::NameNotResolved;
    } else if (!CurlConnection::FitsOneCommand(login)) {
        error = InternetError::IncorrectUserName;
    } else if (!CurlConnection::FitsOneCommand(password)) {
        error = InternetError::IncorrectPassword;
    } else {
        connection = OpenConnection(
            serverUrl, login, password,
            {timeouts, trust, *transport, passive, abortCheck, faults, region}, error);
    }
    if (!connection) {
        failureMessage = InternetErrorTexts::Lookup(error).value_or("");
    }
    return connection;
}
