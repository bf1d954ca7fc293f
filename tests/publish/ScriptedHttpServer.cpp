/*
 * Plays a small HTTP server on loopback that serves one connection at a time in its own thread.
 * The constructor listens and starts the thread, which records the head of each request and
 * answers it until the client leaves; only a PUT follows the chosen store mode. The test's thread
 * reads the recorded heads under the lock, and atomic flags carry the start of a store and the
 * wish to stop.
 */
#include "ScriptedHttpServer.h"

#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

ScriptedHttpServer::ScriptedHttpServer(Store store, std::string answer)
    : store(store), answer(std::move(answer)) {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is left at zero, so the system picks a free one and getsockname reads it back. If a
    // call fails, no thread starts.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        listen(listener, 4) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
        thread = std::thread([this] { Serve(); });
    }
}

ScriptedHttpServer::~ScriptedHttpServer() {
    stopping = true;
    // Wakes the thread from accept, which the flag alone can't do. The descriptor is closed only
    // after the join, while nobody uses it.
    shutdown(listener, SHUT_RDWR);
    if (thread.joinable()) {
        thread.join();
    }
    close(listener);
}

std::vector<std::string> ScriptedHttpServer::Requests() {
    const std::lock_guard hold(lock);
    return requests;
}

void ScriptedHttpServer::Serve() {
    while (!stopping) {
        const int client = accept(listener, nullptr, nullptr);
        if (client < 0) {
            return;
        }
        Converse(client);
        close(client);
    }
}

void ScriptedHttpServer::Converse(int client) {
    std::string request;
    char buffer[4096];
    while (!stopping) {
        const ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return;
        }
        request.append(buffer, static_cast<std::size_t>(got));
        const std::size_t end = request.find("\r\n\r\n");
        if (end == std::string::npos) {
            continue;
        }
        {
            const std::lock_guard hold(lock);
            requests.push_back(request.substr(0, end));
        }
        std::string reply = request.starts_with("PROPFIND")
                                ? "HTTP/1.1 207 Multi-Status\r\nContent-Length: 0\r\n\r\n"
                                : "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
        if (request.starts_with("PUT")) {
            storing = true;
            if (store == Store::CloseMidBody) {
                // Unread data makes the close a reset.
                recv(client, buffer, sizeof buffer, 0);
                return;
            }
            if (store == Store::Stall) {
                while (!stopping) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                return;
            }
            reply = answer;
        }
        // Without MSG_NOSIGNAL, a client that has gone would end the whole test process with
        // SIGPIPE.
        send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        request.clear();
    }
}
