// The targets over HTTP on arbitrary answers: a server in this process answers every request of
// one upload to WebDAV or to object storage with the next answer the fuzzer made, on a
// connection of its own. Whatever they say, the upload must end, and the log shows none of
// their control bytes.
#include "CurlInternet.h"
#include "FtpUploader.h"
#include "MemoryTextControl.h"
#include "StatusLog.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fuzzer/FuzzedDataProvider.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A file to upload, made once for the whole run and removed when the process ends. Its name
// is kept in a plain array, which is still there when the removal runs at exit.
char localFile[4096];

void RemoveLocalFile() {
    std::remove(localFile);
}

std::string LocalFile() {
    if (!localFile[0]) {
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("vellicor-fuzz-http-" + std::to_string(getpid())))
                                     .string();
        std::snprintf(localFile, sizeof localFile, "%s", path.c_str());
        std::ofstream(localFile, std::ios::binary) << std::string(3000, 'x');
        std::atexit(RemoveLocalFile);
    }
    return localFile;
}

// Answers each connection's first request with the next answer, then closes it; once the
// answers are used up, closes every connection at once, so that no request waits for time-outs.
class AnsweringServer {
public:
    explicit AnsweringServer(std::vector<std::string> answers) : answers(std::move(answers)) {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(listener, 8) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
            thread = std::thread([this] { Serve(); });
        }
    }
    ~AnsweringServer() {
        stopping = true;
        shutdown(listener, SHUT_RDWR);
        if (thread.joinable()) {
            thread.join();
        }
        close(listener);
    }
    bool Started() const { return port != 0; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }

private:
    void Serve() {
        for (std::size_t next = 0; !stopping; ++next) {
            const int client = accept(listener, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            if (next >= answers.size()) {
                close(client);
                continue;
            }
            const std::string& answer = answers[next];
            // The head of the request, or what comes of it within a moment.
            timeval patience{0, 50000};
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    break;
                }
                request.append(buffer, static_cast<std::size_t>(got));
            }
            send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            shutdown(client, SHUT_WR);
            close(client);
        }
    }

    std::vector<std::string> answers;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

// libcurl 7.88 unfolds a header line that begins with white space into the header before it,
// which it keeps a pointer to across the responses of a handle: as the first header of a
// response, after the previous response's headers were freed, the fold makes it read freed
// memory. No server that speaks HTTP sends one (folding is obsolete, and a response cannot
// begin with a continuation); such answers are left out.
bool FoldsItsFirstHeader(const std::string& answer) {
    const std::size_t end = answer.find('\n');
    return end != std::string::npos && end + 1 < answer.size() &&
           (answer[end + 1] == ' ' || answer[end + 1] == '\t');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool objectStorage = input.ConsumeBool();
    const std::uint8_t useTempFile = input.ConsumeBool() ? 1 : 0;
    std::vector<std::string> answers;
    while (input.remaining_bytes() > 0 && answers.size() < 12) {
        answers.push_back(input.ConsumeRandomLengthString(2000));
        if (FoldsItsFirstHeader(answers.back())) {
            return 0;
        }
    }
    AnsweringServer server(answers);
    if (!server.Started()) {
        return 0;
    }
    CurlInternet internet{CurlTimeouts{std::chrono::seconds(2), std::chrono::seconds(2)}};
    MemoryTextControl control;
    StatusLog statusLog{control};
    CFtpUploader uploader{internet};
    uploader.remotePath =
        std::string(objectStorage ? "s3+http://" : "dav+http://") + server.Address() + "/pub/www";
    uploader.login = "writer";
    uploader.password = "secret";
    uploader.uploadFiles = {LocalFile(), LocalFile() + "-missing", LocalFile()};
    uploader.Upload(useTempFile, statusLog);
    for (const char c : control.GetText()) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\r' && c != '\n') || byte == 0x7F) {
            std::abort();
        }
    }
    return 0;
}
