#pragma once

#include "Internet.h"

#include <chrono>
#include <string>

// How long the FTP connection waits before it gives up; the standard values keep a dead
// server from holding an update for ever, tests make them short.
struct CurlTimeouts {
    // Reaching the server, its greeting and the login included.
    std::chrono::seconds connect{30};
    // A reply or a transfer that makes no progress for this long fails as a time-out.
    std::chrono::seconds stall{60};
};

// What the secure transports trust. Empty names mean the system's certificate store and the
// user's ~/.ssh/known_hosts; tests name files of their own.
struct CurlTrust {
    // The certificate authorities an ftps server's certificate must lead to, in PEM.
    std::string caFile;
    // The host keys an sftp server must present, in the format of OpenSSH.
    std::string knownHostsFile;
    // A private key that an sftp login offers besides the password; empty: ~/.ssh/id_rsa.
    std::string identityFile;
};

// Faults that no sound client makes, for the tests of what a server says to them.
struct CurlFaults {
    // Object storage: every store announces a payload hash that is not its body's.
    bool wrongPayloadHash = false;
};

// The internet services on libcurl. This platform has no dial-up connections: the connected
// state is always the network's, so nothing is ever dialled or hung up. The scheme of a server
// name chooses the target (see RemoteLocation); without one it is plain FTP.
class CurlInternet final : public Internet {
public:
    explicit CurlInternet(CurlTimeouts timeouts = {}, CurlTrust trust = {}, CurlFaults faults = {});
    ~CurlInternet() override;
    CurlInternet(const CurlInternet&) = delete;
    CurlInternet& operator=(const CurlInternet&) = delete;

    std::uint32_t GetConnectedState() override;
    bool Autodial() override;
    bool AttemptConnect() override;
    std::unique_ptr<InternetSession> OpenSession(const std::string& agent,
                                                 AbortCheck abortCheck) override;
    bool AutodialHangup() override;

private:
    CurlTimeouts timeouts;
    CurlTrust trust;
    CurlFaults faults;
    bool initialised;
};
