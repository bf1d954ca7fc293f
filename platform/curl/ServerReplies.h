#pragma once

#include <cstddef>
#include <string>

// Gathers the lines an FTP server sends on its control connection into whole replies: one
// line "123 text", or a multi-line reply from "123-text" to the line that begins "123 ".
class ServerReplies {
public:
    // Takes the next piece of the control connection's text; pieces need not end lines.
    void Feed(const char* data, std::size_t size);

    // The last complete reply, every line with its line end as the server sent it; of a very
    // long one only the first few kilobytes.
    const std::string& Last() const { return last; }
    // The three-digit codes of the last and of the one before; empty before there was one.
    const std::string& LastCode() const { return lastCode; }
    const std::string& PreviousCode() const { return previousCode; }
    // Replies completed so far.
    std::size_t Count() const { return count; }

private:
    void TakeLine(const std::string& line);
    void Complete(std::string code);

    std::string partialLine;
    // The lines of a multi-line reply received so far, and its code.
    std::string pending;
    std::string pendingCode;
    std::string last;
    std::string lastCode;
    std::string previousCode;
    std::size_t count = 0;
};
