/*
 * Runs a program with its standard output on a pipe and gathers what it prints in one growing
 * string. ReadSome alone takes bytes from the pipe; the searches work on the gathered text from
 * searchFrom on, which only a successful WaitFor moves. Kill and Wait both reap the process and
 * drain the pipe.
 */
#include "ChildProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

bool ChildProcess::Start(const std::vector<std::string>& arguments) {
    int pipe[2];
    // Close-on-exec keeps both pipe ends out of the program; the copy made by dup2 stays open.
    if (pipe2(pipe, O_CLOEXEC) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the test held this end, reads would never see the end of the output.
    close(pipe[1]);
    output = pipe[0];
    if (spawned != 0) {
        pid = -1;
        CloseOutput();
        return false;
    }
    return true;
}

bool ChildProcess::WaitFor(const std::string& text, int patience) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(patience);
    for (;;) {
        const auto found = printed.find(text, searchFrom);
        if (found != std::string::npos) {
            searchFrom = found + text.size();
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Also ends early, before the deadline, once the output is closed.
        if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) {
            return false;
        }
    }
}

void ChildProcess::Kill() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        // A second Kill, as from the destructor, then signals nothing.
        pid = -1;
    }
    CloseOutput();
}

int ChildProcess::Wait() {
    // Read to the end before waiting, since a program blocked on a full pipe would never exit.
    while (output >= 0 && ReadSome(-1)) {
    }
    int status = 0;
    const bool ended = pid > 0 && waitpid(pid, &status, 0) == pid;
    pid = -1;
    CloseOutput();
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ChildProcess::PrintedLater(const std::string& text) const {
    return printed.find(text, searchFrom) != std::string::npos;
}

bool ChildProcess::ReadSome(int patience) {
    pollfd ready{output, POLLIN, 0};
    if (poll(&ready, 1, patience) <= 0) {
        return false;
    }
    char bytes[4096];
    const ssize_t got = read(output, bytes, sizeof bytes);
    // Zero is the end of the output, negative an error.
    if (got <= 0) {
        return false;
    }
    printed.append(bytes, static_cast<std::size_t>(got));
    return true;
}

void ChildProcess::CloseOutput() {
    if (output < 0) {
        return;
    }
    // What the process printed before it ended is still in the pipe.
    while (ReadSome(0)) {
    }
    close(output);
    output = -1;
}
