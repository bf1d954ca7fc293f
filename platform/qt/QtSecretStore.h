#pragma once

#include "SecretStore.h"

#include <chrono>

namespace QKeychain {
class Job;
}

// The desktop's secret store through QtKeychain (the Secret Service on Linux), under the
// service name "Vellicor". Its jobs are asynchronous: each call runs one in a local event
// loop of the calling thread, which must be the application's, and gives up after a
// time-out, so that a store that is locked, hung or absent never holds the dialog up. With no
// session bus set up the store is not asked at all.
class QtSecretStore : public SecretStore {
public:
    static constexpr std::chrono::milliseconds DefaultTimeout{5000};
    static constexpr const char* ServiceName = "Vellicor";

    explicit QtSecretStore(std::chrono::milliseconds timeout = DefaultTimeout);

    Result ReadSecret(const std::string& account, std::string& secret) override;
    Result WriteSecret(const std::string& account, const std::string& secret) override;
    Result DeleteSecret(const std::string& account) override;

private:
    std::chrono::milliseconds timeout;
};
