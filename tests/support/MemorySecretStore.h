/*
 * Keeps secrets in a map keyed by account. Each operation logs itself before it looks at the
 * availability flag, so a test also sees the calls made while the store does not answer, and those
 * calls change nothing.
 */
#pragma once

#include "SecretStore.h"

#include <map>
#include <string>
#include <vector>

// A secret store held in memory that can be made to stop answering. Every call is logged as
// "<operation> <account>".
class MemorySecretStore : public SecretStore {
public:
    Result ReadSecret(const std::string& account, std::string& secret) override {
        log.push_back("read " + account);
        if (!available) {
            return Result::Unavailable;
        }
        const auto kept = secrets.find(account);
        // The caller's string is left as it was when the account has no secret.
        if (kept == secrets.end()) {
            return Result::NotFound;
        }
        secret = kept->second;
        return Result::Done;
    }
    Result WriteSecret(const std::string& account, const std::string& secret) override {
        log.push_back("write " + account);
        if (!available) {
            return Result::Unavailable;
        }
        secrets[account] = secret;
        return Result::Done;
    }
    Result DeleteSecret(const std::string& account) override {
        log.push_back("delete " + account);
        if (!available) {
            return Result::Unavailable;
        }
        // Erasing an unknown account does nothing, so deleting twice also reports Done.
        secrets.erase(account);
        return Result::Done;
    }

    bool available = true;
    std::map<std::string, std::string> secrets;
    std::vector<std::string> log;
};
