#include "FtpTestServer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The server's first line of output is its port; it may take a while to import its library.
int ReadPort(int fd) {
    std::string line;
    char c = 0;
    pollfd ready{fd, POLLIN, 0};
    while (poll(&ready, 1, 20000) == 1 && read(fd, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    return c == '\n' ? std::atoi(line.c_str()) : 0;
}

} // namespace

namespace {

FtpTestServer::Options Plain(FtpTestServer::Kind kind, const std::string& host) {
    FtpTestServer::Options options;
    options.kind = kind;
    options.host = host;
    return options;
}

} // namespace

FtpTestServer::FtpTestServer(Kind kind, const std::string& host)
    : FtpTestServer(Plain(kind, host)) {}

FtpTestServer::FtpTestServer(const Options& options)
    : host(options.host), folder("vellicor-ftp-"), root(folder.path / "root"),
      log(folder.path / "server.log") {
    std::filesystem::create_directory(root);

    std::vector<std::string> words{"/usr/bin/python3", FTP_TEST_SERVER_SCRIPT,      "--host", host,
                                   "--port",           std::to_string(options.port)};
    if (options.kind == Kind::Silent) {
        words.push_back("--silent");
    } else {
        words.insert(words.end(), {"--root", root.string(), "--log", log.string()});
    }
    if (!options.tlsCertificate.empty()) {
        words.insert(words.end(), {"--tls-cert", options.tlsCertificate.string(), "--tls-key",
                                   options.tlsKey.string()});
    }
    if (options.throttle > 0) {
        words.insert(words.end(), {"--throttle", std::to_string(options.throttle)});
    }
    const std::pair<bool, const char*> flags[] = {{options.truncates, "--truncate"},
                                                  {options.withoutSize, "--no-size"},
                                                  {options.withoutPassive, "--no-passive"},
                                                  {options.withoutActive, "--no-active"}};
    for (const auto& [on, flag] : flags) {
        if (on) {
            words.push_back(flag);
        }
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    int output[2];
    if (pipe(output) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (pid != 0) {
        port = ReadPort(output[0]);
    }
    close(output[0]);
}

namespace {

void Stop(pid_t& pid, int signal) {
    if (pid == 0) {
        return;
    }
    kill(pid, signal);
    while (waitpid(pid, nullptr, 0) == -1 && errno == EINTR) {
    }
    pid = 0;
}

} // namespace

void FtpTestServer::Kill() {
    Stop(pid, SIGKILL);
}

FtpTestServer::~FtpTestServer() {
    Stop(pid, SIGTERM);
}

std::vector<std::string> FtpTestServer::Commands() const {
    // The server logs every command it receives after this mark.
    static constexpr std::string_view Received = "] <- ";
    std::ifstream in(log);
    std::vector<std::string> commands;
    for (std::string line; std::getline(in, line);) {
        if (const auto at = line.find(Received); at != std::string::npos) {
            commands.push_back(line.substr(at + Received.size()));
        }
    }
    return commands;
}

int FtpTestServer::SessionCount() const {
    std::ifstream in(log);
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        count += line.find("FTP session opened") != std::string::npos;
    }
    return count;
}
