#pragma once

#include "CurlInternet.h"

// A session only carries the settings its connections are made with; libcurl keeps no state
// between connections that a session would have to hold.
class CurlSession final : public InternetSession {
public:
    CurlSession(CurlTimeouts timeouts, CurlTrust trust, CurlFaults faults, AbortCheck abortCheck)
        : timeouts(timeouts), trust(std::move(trust)), faults(faults),
          abortCheck(std::move(abortCheck)) {}

    // `server` is "[scheme://]host[:port]"; the scheme chooses the transport.
    std::unique_ptr<PublishTarget> Connect(const std::string& server, const std::string& login,
                                           const std::string& password, bool passive,
                                           std::string& failureMessage) override;

private:
    CurlTimeouts timeouts;
    CurlTrust trust;
    CurlFaults faults;
    AbortCheck abortCheck;
};
