// Active mode with another local program racing the server to the data port: a server of the
// test's own that, when told the port, lets an intruder from another loopback address connect
// first and then connects itself.
#include "CurlInternet.h"
#include "InternetErrorCodes.h"
#include "TempFolder.h"
#include "WholeFiles.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The test body drives the FTP client on the main thread while a RacedServer answers it from a
// thread started in its constructor. Listener picks the control port, Line reads commands from
// that connection, and DataPort and ConnectFrom turn the client's PORT or EPRT into two competing
// data connections. What each of these received is kept in strings the thread writes without a
// lock, so the test reads them after Finish has joined the thread. Patience bounds each single
// poll, not a whole conversation.
constexpr int Patience = 20000; // ms

// Binds to port 0, so the kernel picks a free port, and getsockname then reads that port back into
// `port`. On failure it returns -1 and leaves `port` as it was.
int Listener(int& port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(socket, 1) != 0 ||
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(socket);
        return -1;
    }
    port = ntohs(address.sin_port);
    return socket;
}

// A connection to 127.0.0.1:`port` from `from`.
int ConnectFrom(const char* from, int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(socket, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        close(socket);
        return -1;
    }
    return socket;
}

// Everything that arrives on `socket` until it is closed or nothing comes for a while.
std::string Received(int socket) {
    std::string data;
    pollfd ready{socket, POLLIN, 0};
    char block[4096];
    while (poll(&ready, 1, Patience) == 1) {
        const ssize_t got = recv(socket, block, sizeof block, 0);
        if (got <= 0) {
            break;
        }
        data.append(block, static_cast<std::size_t>(got));
    }
    return data;
}

// Reads byte by byte so that nothing behind the line end is taken from the socket. The result
// keeps its "\r\n"; it is empty when the peer closes, fails or stays silent before the first byte.
std::string Line(int control) {
    std::string line;
    char c = 0;
    pollfd ready{control, POLLIN, 0};
    while (poll(&ready, 1, Patience) == 1 && recv(control, &c, 1, 0) == 1) {
        line += c;
        if (c == '\n') {
            break;
        }
    }
    return line;
}

// The data port a PORT or EPRT command names; 0 for none.
int DataPort(const std::string& command) {
    if (command.rfind("EPRT", 0) == 0) {
        const std::size_t end = command.rfind('|');
        const std::size_t begin = command.rfind('|', end - 1);
        return std::stoi(command.substr(begin + 1, end - begin - 1));
    }
    int h[6] = {};
    if (std::sscanf(command.c_str(), "PORT %d,%d,%d,%d,%d,%d", &h[0], &h[1], &h[2], &h[3], &h[4],
                    &h[5]) == 6) {
        // PORT sends the port as high and low byte: "PORT 127,0,0,1,195,80" gives 195 * 256 + 80 =
        // 50000.
        return h[4] * 256 + h[5];
    }
    return 0;
}

// One control connection; what the intruder and the server's own data connection received.
struct RacedServer {
    int listener = -1;
    int port = 0;
    std::string intruderGot;
    std::string serverGot;
    std::thread thread;

    RacedServer() {
        listener = Listener(port);
        thread = std::thread([this] { Serve(); });
    }
    ~RacedServer() {
        Finish();
        close(listener);
    }

    // Waits for the conversation to end.
    void Finish() {
        // The destructor calls this again after the test has; the check turns that second call
        // into nothing.
        if (thread.joinable()) {
            shutdown(listener, SHUT_RDWR);
            thread.join();
        }
    }

    void Serve() {
        pollfd ready{listener, POLLIN, 0};
        if (poll(&ready, 1, Patience) != 1) {
            return;
        }
        const int control = accept(listener, nullptr, nullptr);
        const auto reply = [control](const std::string& text) {
            // MSG_NOSIGNAL turns a write to a connection the client has closed into an error
            // instead of a SIGPIPE that would end the test program.
            send(control, text.data(), text.size(), MSG_NOSIGNAL);
        };
        reply("220 ready\r\n");
        int dataPort = 0;
        int intruder = -1;
        for (std::string command; !(command = Line(control)).empty();) {
            const std::string verb = command.substr(0, 4);
            if (verb == "USER") {
                reply("331 password\r\n");
            } else if (verb == "PASS") {
                reply("230 in\r\n");
            } else if (verb == "PWD\r") {
                // The verb is the first four characters, so a three-letter command carries the
                // carriage return of its line end.
                reply("257 \"/\"\r\n");
            } else if (verb == "EPRT" || verb == "PORT") {
                dataPort = DataPort(command);
                // The client is already listening when it sends its port. Connecting before the
                // 200 goes out puts the intruder ahead of the server's own connection, which is
                // made at STOR.
                intruder = ConnectFrom("127.0.0.2", dataPort);
                reply("200 ok\r\n");
            } else if (verb == "STOR") {
                reply("150 go\r\n");
                const int own = ConnectFrom("127.0.0.1", dataPort);
                serverGot = own >= 0 ? Received(own) : "";
                reply("226 done\r\n");
                if (own >= 0) {
                    close(own);
                }
            } else if (verb == "SIZE") {
                reply("213 " + std::to_string(serverGot.size()) + "\r\n");
            } else if (verb == "QUIT") {
                reply("221 bye\r\n");
                break;
            } else {
                reply("200 ok\r\n");
            }
        }
        if (intruder >= 0) {
            // Read after the control conversation is over, so bytes sent to the intruder at any
            // point of it are still waiting in the socket and are counted.
            intruderGot = Received(intruder);
            close(intruder);
        }
        close(control);
    }
};

TEST(ActiveDataConnection, AnotherAddressReachingTheDataPortFirstGetsNothing) {
    TempFolder folder;
    const std::string file = folder.File("screen.gif");
    WriteWholeFile(file, std::string(100000, 'G'));
    RacedServer server;
    ASSERT_GE(server.listener, 0);
    {
        // The inner block destroys connection and session before Finish, so the client's sockets
        // are closed and the server thread can run to its end.
        CurlInternet internet;
        const auto session = internet.OpenSession("Vellicor", {});
        ASSERT_TRUE(session);
        std::string failure;
        const auto connection = session->Connect("127.0.0.1:" + std::to_string(server.port),
                                                 "writer", "secret", false, failure);
        ASSERT_TRUE(connection) << failure;
        EXPECT_FALSE(connection->PutFile(file, "screen.gif")) << "the store is refused";
        EXPECT_EQ(connection->GetLastError(), InternetError::CannotConnect)
            << "as a data connection that never came, not as a cancel";
    }
    server.Finish();
    // Read after Finish: joining the thread makes its last write to this string visible here.
    EXPECT_EQ(server.intruderGot.size(), 0u) << "not a byte of the file";
}

} // namespace
