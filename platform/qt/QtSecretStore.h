#pragma once

#include "SecretStore.h"

#include <chrono>
#include <functional>
#include <memory>

class QObject;

// The desktop's secret store through QtKeychain (the Secret Service on Linux), under the
// service name "Vellicor". Its jobs are asynchronous: each call runs one in a local event
// loop of the calling thread, which must be the application's, and gives up after a
// time-out, so that a store that is locked, hung or absent never holds the dialog up. With no
// session bus set up the store is not asked at all. Reading InBackground, a background read
// runs its job while the application's event loop goes on, for as long as the store takes
// (a locked keyring waits for the user); its answer comes through that loop.
class QtSecretStore : public SecretStore {
public:
    static constexpr std::chrono::milliseconds DefaultTimeout{5000};
    static constexpr const char* ServiceName = "Vellicor";
    enum class Reading { Waiting, InBackground };

    explicit QtSecretStore(std::chrono::milliseconds timeout = DefaultTimeout,
                           Reading reading = Reading::Waiting);
    ~QtSecretStore() override;
    QtSecretStore(const QtSecretStore&) = delete;
    QtSecretStore& operator=(const QtSecretStore&) = delete;

    Result ReadSecret(const std::string& account, std::string& secret) override;
    Result WriteSecret(const std::string& account, const std::string& secret) override;
    Result DeleteSecret(const std::string& account) override;
    void ReadSecretInBackground(const std::string& account, ReadDone done) override;

    // Called after each background read has handed its answer on; answers that come after
    // the store has gone are dropped.
    void SetBackgroundReadNotice(std::function<void()> notice);

private:
    std::chrono::milliseconds timeout;
    Reading reading;
    std::function<void()> backgroundReadNotice;
    std::unique_ptr<QObject> answersReceiver;
};
