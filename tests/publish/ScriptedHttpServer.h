#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An HTTP server in a thread of the test process, on a free loopback port, that answers every
// request but a store with success, and a store as told: it reads no more of its body, closes
// the connection in the middle of it, or answers it with `answer`.
class ScriptedHttpServer {
public:
    enum class Store { Stall, CloseMidBody, Answer };

    explicit ScriptedHttpServer(Store store, std::string answer = "");
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
    // The heads of the requests so far.
    std::vector<std::string> Requests();
    // Set once a store has begun.
    std::atomic<bool> storing{false};

private:
    void Serve();
    void Converse(int client);

    Store store;
    std::string answer;
    std::mutex lock;
    std::vector<std::string> requests;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;
};
