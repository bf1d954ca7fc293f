/*
 * Makes two temporary system accounts and a group they share by running the system's account
 * tools, and runs test code as either account in a forked child. Construction stops at the first
 * step that fails, leaving the created flag false, and destruction removes what the recorded group
 * name and uids show was made.
 */
#include "LocalUsers.h"

#include <chrono>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool Lookup(LocalUsers::User& user) {
    const passwd* entry = getpwnam(user.name.c_str());
    if (!entry) {
        return false;
    }
    user.uid = entry->pw_uid;
    user.gid = entry->pw_gid;
    return true;
}

} // namespace

LocalUsers::LocalUsers() {
    if (geteuid() != 0) {
        return;
    }
    // The process id keeps the names of test processes running at once apart: process 412 makes
    // the group vlshare412.
    const std::string tag = std::to_string(getpid());
    groupName = "vlshare" + tag;
    victim.name = "vlvictim" + tag;
    attacker.name = "vlattack" + tag;
    if (!Run("groupadd " + groupName)) {
        // An empty name tells the destructor that there is no group to delete.
        groupName.clear();
        return;
    }
    for (User* user : {&victim, &attacker}) {
        if (!Run("useradd -M -N -d /nonexistent -s /usr/sbin/nologin -G " + groupName + " " +
                 user->name) ||
            !Lookup(*user)) {
            return;
        }
    }
    const group* shared = getgrnam(groupName.c_str());
    created = shared != nullptr;
    sharedGroup = shared ? shared->gr_gid : 0;
}

LocalUsers::~LocalUsers() {
    for (const User* user : {&victim, &attacker}) {
        if (user->uid != 0) {
            Run("userdel " + user->name);
        }
    }
    if (!groupName.empty()) {
        Run("groupdel " + groupName);
    }
}

int LocalUsers::RunAs(const User& user, gid_t sharedGroup, const std::function<int()>& action,
                      int seconds) {
    const pid_t child = fork();
    if (child == 0) {
        const gid_t groups[] = {user.gid, sharedGroup};
        // The groups must change before the uid, because a process that has given up root may no
        // longer set them.
        if (setgroups(2, groups) != 0 || setresgid(user.gid, user.gid, user.gid) != 0 ||
            setresuid(user.uid, user.uid, user.uid) != 0) {
            _exit(126);
        }
        // Only the low eight bits of the result reach the parent, so 256 would arrive as 0.
        _exit(action());
    }
    if (child < 0) {
        return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            // Collects the killed child, which would otherwise stay behind as a zombie.
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
