#pragma once

#include "PublishTarget.h"

#include <optional>
#include <string>

// Plain FTP, FTP over explicit TLS, SFTP over SSH, WebDAV over HTTPS or plain HTTP, or object
// storage over HTTPS or plain HTTP.
enum class Transport { Ftp, Ftps, Sftp, Dav, DavHttp, S3, S3Http };

// The rule of a remote location, "[scheme://]server[:port][/directory]", kept in one place
// for the uploader, the connection test and the connections. A scheme is the text before the
// first "://" when it is not empty and no slash comes before it.
class RemoteLocation {
public:
    // Splits `location` at the first slash after the server (and its scheme). A location that
    // begins with a slash, or has none, or whose server part is empty, is all server name.
    static void Split(const std::string& location, std::string& server, std::string& directory);
    // Takes a leading "scheme://" off `server` and names its transport (the letters in either
    // case); plain FTP when there is none. Empty for a scheme that is none of "ftp", "ftps",
    // "sftp", "dav", "dav+http", "s3" and "s3+http", with `server` left as it was.
    static std::optional<Transport> TakeScheme(std::string& server);
    // The one place where a transport decides the kind of target it publishes to.
    static TargetKind KindOf(Transport transport);
    // The kind of target `location` names, FTP for an unknown scheme (whose connection fails).
    static TargetKind KindOf(const std::string& location);
    // "FTP", "WebDAV" or "S3", as the log names the server.
    static const char* KindName(TargetKind kind);
    // Takes a "?region=NAME" off the end of `text` (a server or a directory of an object
    // storage location) and gives NAME; empty where there is none.
    static std::string TakeRegion(std::string& text);
    // True where the location's transport has passive and active data connections.
    static bool HasModes(const std::string& location);

private:
    // Where the host begins: after the scheme's "://", or at 0 without one.
    static std::size_t HostStart(const std::string& text);
};
