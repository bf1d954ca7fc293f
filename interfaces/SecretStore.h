#pragma once

#include <functional>
#include <string>

// The desktop's store of secrets, which keeps the FTP password out of the settings file.
// Secrets are filed by account, so that a password is only handed out for the login and
// location it was saved with. Every call returns within a bounded time; a store that does
// not answer in that time counts as unavailable.
class SecretStore {
public:
    enum class Result { Done, NotFound, Unavailable };

    virtual ~SecretStore() = default;

    // The secret kept for `account` into `secret`; NotFound when there is none.
    virtual Result ReadSecret(const std::string& account, std::string& secret) = 0;
    // Keeps `secret` (any bytes) for `account`, replacing what was kept before.
    virtual Result WriteSecret(const std::string& account, const std::string& secret) = 0;
    // Forgets the secret of `account`; Done also when there was none.
    virtual Result DeleteSecret(const std::string& account) = 0;

    using ReadDone = std::function<void(Result result, const std::string& secret)>;
    // Reads the secret of `account` as ReadSecret does and hands the outcome to `done`: a
    // store that reads in the background returns at once and calls `done` when the answer
    // has come; any other store calls it before returning.
    virtual void ReadSecretInBackground(const std::string& account, ReadDone done) {
        std::string secret;
        const Result result = ReadSecret(account, secret);
        done(result, secret);
    }
};
