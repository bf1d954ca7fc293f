#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

// An FTP server in a thread of the test process, on a free loopback port, that answers by a
// script: the first reply is its greeting, every command line it receives gets the next one,
// and after the last it closes the connection. A reply to EPSV or PASV that begins with "2" is
// replaced by the server's own data port, which takes whatever is sent to it; a PASV reply
// names it with a foreign address, which the client must ignore in favour of the server's. A server
// with `patience` closes the connection when no command comes for that long after a reply.
class ScriptedFtpServer {
public:
    explicit ScriptedFtpServer(std::vector<std::string> replies,
                               std::chrono::milliseconds patience = {});
    ~ScriptedFtpServer();
    ScriptedFtpServer(const ScriptedFtpServer&) = delete;
    ScriptedFtpServer& operator=(const ScriptedFtpServer&) = delete;

    bool Started() const { return port != 0; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }

private:
    void Serve();
    void Converse(int control);
    std::string ReplyTo(const std::string& command, const std::string& scripted) const;

    std::vector<std::string> replies;
    std::chrono::milliseconds patience;
    int listener = -1;
    int dataListener = -1;
    int port = 0;
    int dataPort = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;
};
