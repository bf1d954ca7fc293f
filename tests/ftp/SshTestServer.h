#pragma once

#include "TempFolder.h"

#include <filesystem>
#include <string>
#include <sys/types.h>

// A real OpenSSH server for one test, on a free loopback port, with its own configuration,
// host key and a user key made for the test. The current user logs in with that key and has
// the SFTP subsystem; the server serves the whole file system, so tests name their own
// folder (Folder()) in the remote location.
class SshTestServer {
public:
    SshTestServer();
    ~SshTestServer();
    SshTestServer(const SshTestServer&) = delete;
    SshTestServer& operator=(const SshTestServer&) = delete;

    bool Started() const { return port != 0; }
    // "127.0.0.1:port".
    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
    // A folder of the test's own, empty at the start.
    const std::filesystem::path& Folder() const { return folder; }
    // The private key the user logs in with.
    std::filesystem::path IdentityFile() const { return keys / "user"; }
    // A known-hosts file that holds this server's host key, one that holds another key for
    // it, and one that does not know it.
    std::filesystem::path KnownHosts() const { return keys / "known_hosts"; }
    std::filesystem::path ChangedKnownHosts() const { return keys / "changed_known_hosts"; }
    std::filesystem::path UnknownKnownHosts() const { return keys / "unknown_known_hosts"; }
    // The name the tests log in with: the user who runs them.
    static std::string UserName();

private:
    bool MakeKeys();
    bool Start(int candidatePort);

    TempFolder base;
    std::filesystem::path keys;
    std::filesystem::path folder;
    pid_t pid = 0;
    int port = 0;
};
