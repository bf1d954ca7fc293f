#pragma once

#include <optional>
#include <string>

// Plain FTP, FTP over explicit TLS, or SFTP over SSH.
enum class Transport { Ftp, Ftps, Sftp };

// The rule of a remote location, "[scheme://]server[:port][/directory]", kept in one place
// for the uploader, the connection test and the connections. A scheme is the text before the
// first "://" when it is not empty and no slash comes before it.
class RemoteLocation {
public:
    // Splits `location` at the first slash after the server (and its scheme). A location that
    // begins with a slash, or has none, or whose server part is empty, is all server name.
    static void Split(const std::string& location, std::string& server, std::string& directory);
    // Takes a leading "scheme://" off `server` and names its transport (the letters in either
    // case); plain FTP when there is none. Empty for a scheme that is none of "ftp", "ftps"
    // and "sftp", with `server` left as it was.
    static std::optional<Transport> TakeScheme(std::string& server);

private:
    // Where the host begins: after the scheme's "://", or at 0 without one.
    static std::size_t HostStart(const std::string& text);
};
