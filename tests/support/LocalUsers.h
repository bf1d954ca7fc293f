#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

// Two local users for one test, a victim and an attacker, who share a group of their own (as
// the users of a shared web folder do); created by root and removed with the fixture.
class LocalUsers {
public:
    struct User {
        std::string name;
        uid_t uid = 0;
        gid_t gid = 0;
    };

    LocalUsers();
    ~LocalUsers();
    LocalUsers(const LocalUsers&) = delete;
    LocalUsers& operator=(const LocalUsers&) = delete;

    // False where they could not be made (not root, no useradd).
    bool Created() const { return created; }
    const User& Victim() const { return victim; }
    const User& Attacker() const { return attacker; }
    gid_t SharedGroup() const { return sharedGroup; }

    // Runs `action` in a child process as `user` (its own group and the shared one) and
    // returns its exit status, or -1 when it did not end within `seconds` (it is then killed).
    static int RunAs(const User& user, gid_t sharedGroup, const std::function<int()>& action,
                     int seconds = 60);
    int RunAs(const User& user, const std::function<int()>& action, int seconds = 60) const {
        return RunAs(user, sharedGroup, action, seconds);
    }

private:
    std::string groupName;
    gid_t sharedGroup = 0;
    User victim;
    User attacker;
    bool created = false;
};
