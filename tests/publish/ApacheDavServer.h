#pragma once

#include "TempFolder.h"

#include <filesystem>
#include <string>
#include <sys/types.h>

// Apache with mod_dav on a free port of 127.0.0.1, an instance of its own with a configuration
// written here (no system service): the folder Root() is served at "/" with basic (or digest)
// authentication, "writer" may change it, "reader" may only read it (both with the password
// "secret"). Over TLS with a certificate and key where they are given. Every request is
// logged with its Content-Type and Cache-Control headers (RequestLog).
class ApacheDavServer {
public:
    struct Options {
        std::filesystem::path certificate;
        std::filesystem::path key;
        // Digest authentication in place of basic.
        bool digest = false;
    };

    ApacheDavServer();
    explicit ApacheDavServer(const Options& options);
    ~ApacheDavServer();
    ApacheDavServer(const ApacheDavServer&) = delete;
    ApacheDavServer& operator=(const ApacheDavServer&) = delete;

    // False where Apache is not installed or did not start.
    bool Started() const { return pid > 0; }
    static bool Installed();
    // "127.0.0.1:port".
    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
    std::filesystem::path Root() const { return folder.path / "www"; }
    // Makes a folder below Root() that the server may change; false where it could not.
    bool MakeFolder(const std::string& relative) const;
    // Writes a file below Root() that the server may replace.
    void WriteFile(const std::string& relative, const std::string& bytes) const;
    // One line a request: "METHOD path status content-type cache-control".
    std::string RequestLog() const;

private:
    bool Start(const Options& options);
    void WriteConfiguration(const Options& options) const;

    TempFolder folder;
    int port = 0;
    pid_t pid = -1;
};
