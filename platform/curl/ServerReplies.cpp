#include "ServerReplies.h"

#include <cctype>

namespace {

// More of a reply than anyone reads: a server that sends one without end must not fill the
// memory with it.
constexpr std::size_t KeptLength = 4096;

bool StartsWithCode(const std::string& line) {
    return line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
           std::isdigit(static_cast<unsigned char>(line[1])) &&
           std::isdigit(static_cast<unsigned char>(line[2]));
}

} // namespace

void ServerReplies::Feed(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (partialLine.size() < KeptLength) {
            partialLine += data[i];
        }
        if (data[i] == '\n') {
            TakeLine(partialLine);
            partialLine.clear();
        }
    }
}

void ServerReplies::TakeLine(const std::string& line) {
    if (!pending.empty()) {
        if (pending.size() < KeptLength) {
            pending += line.substr(0, KeptLength - pending.size());
        }
        if (line.compare(0, 3, pendingCode) == 0 && line.size() >= 4 && line[3] == ' ') {
            Complete(pendingCode);
        }
        return;
    }
    // Anything else is text the library made up itself, never a reply of the server.
    if (!StartsWithCode(line)) {
        return;
    }
    pending = line;
    pendingCode = line.substr(0, 3);
    if (line[3] != '-') {
        Complete(pendingCode);
    }
}

void ServerReplies::Complete(std::string code) {
    last = std::move(pending);
    pending.clear();
    previousCode = std::move(lastCode);
    lastCode = std::move(code);
    ++count;
}
