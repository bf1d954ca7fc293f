#pragma once

#include "Internet.h"

#include <chrono>

// How long the FTP connection waits before it gives up; the standard values keep a dead
// server from holding an update for ever, tests make them short.
struct CurlTimeouts {
    // Reaching the server, its greeting and the login included.
    std::chrono::seconds connect{30};
    // A reply or a transfer that makes no progress for this long fails as a time-out.
    std::chrono::seconds stall{60};
};

// The internet services on libcurl. This platform has no dial-up connections: the connected
// state is always the network's, so nothing is ever dialled or hung up.
class CurlInternet final : public Internet {
public:
    explicit CurlInternet(CurlTimeouts timeouts = {});
    ~CurlInternet() override;
    CurlInternet(const CurlInternet&) = delete;
    CurlInternet& operator=(const CurlInternet&) = delete;

    std::uint32_t GetConnectedState() override;
    bool Autodial() override;
    bool AttemptConnect() override;
    std::unique_ptr<InternetSession> OpenSession(const std::string& agent) override;
    bool AutodialHangup() override;

private:
    CurlTimeouts timeouts;
    bool initialised;
};
