#pragma once

#include "TempFolder.h"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// A real FTP server for one test, on a free loopback port, with its own temporary root. The
// users "writer" (all rights) and "reader" (list and read only) have the password "secret";
// "anonymous" may list, read and store.
// A silent server accepts connections and never answers. With a certificate and its key the
// server speaks only FTP over explicit TLS.
class FtpTestServer {
public:
    enum class Kind { Ftp, Silent };

    struct Options {
        Kind kind = Kind::Ftp;
        std::string host = "127.0.0.1";
        // 0: any free port.
        int port = 0;
        std::filesystem::path tlsCertificate;
        std::filesystem::path tlsKey;
        // Bytes a second the server receives at most; 0: no limit.
        int throttle = 0;
        // Keeps half of every file it receives, and says the transfer is complete.
        bool truncates = false;
        // Does not know SIZE; refuses passive or active data connections.
        bool withoutSize = false;
        bool withoutPassive = false;
        bool withoutActive = false;
    };

    explicit FtpTestServer(Kind kind = Kind::Ftp, const std::string& host = "127.0.0.1");
    explicit FtpTestServer(const Options& options);
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    bool Started() const { return port != 0; }
    int Port() const { return port; }
    // "127.0.0.1:port", as a remote location begins.
    std::string Address() const { return host + ":" + std::to_string(port); }
    const std::filesystem::path& Root() const { return root; }
    // Control connections the server has accepted so far.
    int SessionCount() const;
    // The command lines the server has received so far, in order ("STOR vltemp.tmp").
    std::vector<std::string> Commands() const;
    // Ends the server at once, as a crash would; its files stay until the fixture goes.
    void Kill();

private:
    std::string host;
    TempFolder folder;
    std::filesystem::path root;
    std::filesystem::path log;
    pid_t pid = 0;
    int port = 0;
};
