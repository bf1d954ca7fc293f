#include "CurlInternet.h"

#include "CurlSession.h"

#include <curl/curl.h>
#include <utility>

namespace {

// A connection through a network, as opposed to a modem.
constexpr std::uint32_t InternetConnectionLan = 2;

} // namespace

CurlInternet::CurlInternet(CurlTimeouts timeouts, CurlTrust trust, CurlFaults faults)
    : timeouts(timeouts), trust(std::move(trust)), faults(faults),
      initialised(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}

CurlInternet::~CurlInternet() {
    if (initialised) {
        curl_global_cleanup();
    }
}

std::uint32_t CurlInternet::GetConnectedState() {
    return InternetConnectionLan;
}

// Never asked for, since the connected state is never a modem's: there is nothing to dial.
bool CurlInternet::Autodial() {
    return false;
}

// The network is reached when a connection is made; a failure shows there.
bool CurlInternet::AttemptConnect() {
    return true;
}

// None of the protocols has a place for the client's name, so the agent text goes nowhere.
std::unique_ptr<InternetSession> CurlInternet::OpenSession(const std::string& /*agent*/,
                                                           AbortCheck abortCheck) {
    if (!initialised) {
        return nullptr;
    }
    return std::make_unique<CurlSession>(timeouts, trust, faults, std::move(abortCheck));
}

// Never asked for either: nothing was dialled, so hanging up has nothing to do.
bool CurlInternet::AutodialHangup() {
    return true;
}
