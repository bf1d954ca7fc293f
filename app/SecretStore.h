#pragma once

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
};
