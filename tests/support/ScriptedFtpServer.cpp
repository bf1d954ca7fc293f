/*
 * Plays a scripted FTP server on two loopback listeners, one for control and one for data
 * connections. The constructor opens both and starts a thread running Serve, which accepts one
 * control connection at a time and hands it to Converse; that sends the greeting, then one reply
 * per received line, each passed through ReplyTo. Waits are cut into short polls so that the
 * thread notices `stopping`, which the destructor sets before it joins the thread and closes the
 * listeners.
 */
#include "ScriptedFtpServer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int PollMilliseconds = 20;

int ListenOnLoopback(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in `address` is still 0, so bind picks a free one, which getsockname then writes
    // back into `address`.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

bool SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed connection return an error, where SIGPIPE would
        // end the test process.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

ScriptedFtpServer::ScriptedFtpServer(std::vector<std::string> replies,
                                     std::chrono::milliseconds patience)
    : replies(std::move(replies)), patience(patience) {
    int controlPort = 0;
    listener = ListenOnLoopback(controlPort);
    dataListener = ListenOnLoopback(dataPort);
    if (listener < 0 || dataListener < 0) {
        return;
    }
    // Set only once both listeners work, so Started() stays false after a failure.
    port = controlPort;
    thread = std::thread([this] { Serve(); });
}

ScriptedFtpServer::~ScriptedFtpServer() {
    stopping = true;
    if (thread.joinable()) {
        thread.join();
    }
    for (const int fd : {listener, dataListener}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void ScriptedFtpServer::Serve() {
    while (!stopping) {
        pollfd ready{listener, POLLIN, 0};
        if (poll(&ready, 1, PollMilliseconds) != 1) {
            continue;
        }
        const int control = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (control < 0) {
            continue;
        }
        Converse(control);
        close(control);
    }
}

std::string ScriptedFtpServer::ReplyTo(const std::string& command,
                                       const std::string& scripted) const {
    if (!scripted.starts_with('2')) {
        return scripted;
    }
    if (command.starts_with("EPSV")) {
        return "229 Entering Extended Passive Mode (|||" + std::to_string(dataPort) + "|)\r\n";
    }
    if (command.starts_with("PASV")) {
        // The port travels as its high and low byte: 50000 becomes 195,80, since 195 * 256 + 80 =
        // 50000.
        return "227 Entering Passive Mode (10,255,255,1," + std::to_string(dataPort / 256) + "," +
               std::to_string(dataPort % 256) + ")\r\n";
    }
    return scripted;
}

// One control connection: the script in order, data connections drained alongside.
void ScriptedFtpServer::Converse(int control) {
    std::size_t next = 0;
    if (replies.empty() || !SendAll(control, replies[next++])) {
        return;
    }
    std::vector<int> data;
    std::string line;
    bool open = true;
    auto lastReply = std::chrono::steady_clock::now();
    while (open && !stopping) {
        // A patience of zero, the default, means no limit.
        if (patience.count() > 0 && std::chrono::steady_clock::now() - lastReply > patience) {
            break;
        }
        std::vector<pollfd> fds{{control, POLLIN, 0}, {dataListener, POLLIN, 0}};
        for (const int fd : data) {
            fds.push_back({fd, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), PollMilliseconds) <= 0) {
            continue;
        }
        char buffer[4096];
        // Entries from 2 on are the data connections. The loop walks `fds`, so erasing from `data`
        // does not disturb it.
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents && read(fds[i].fd, buffer, sizeof buffer) <= 0) {
                close(fds[i].fd);
                std::erase(data, fds[i].fd);
            }
        }
        if (fds[1].revents & POLLIN) {
            const int fd = accept4(dataListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                data.push_back(fd);
            }
        }
        if (!fds[0].revents) {
            continue;
        }
        const ssize_t got = read(control, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        // One read may bring part of a command or several, so `line` lives across reads and a
        // reply goes out only at '\n'.
        for (ssize_t i = 0; i < got && open; ++i) {
            line += buffer[i];
            if (buffer[i] != '\n') {
                continue;
            }
            // With three replies, the greeting and two commands are answered; a third command
            // finds none left and ends the conversation.
            open = next < replies.size() && SendAll(control, ReplyTo(line, replies[next++]));
            lastReply = std::chrono::steady_clock::now();
            line.clear();
        }
    }
    for (const int fd : data) {
        close(fd);
    }
}
