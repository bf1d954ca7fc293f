#pragma once

// What the tests of real uploads share: short time-outs, the log's response block and the
// scripts of scripted servers.
#include "CurlFtpConnection.h"
#include "CurlInternet.h"
#include "WholeFiles.h"

#include <chrono>
#include <string>
#include <vector>

// Short, so that a server that stops answering costs the tests seconds, not a minute, yet long
// enough for a busy machine to answer in time.
inline constexpr CurlTimeouts ShortTimeouts{std::chrono::seconds(5), std::chrono::seconds(3)};

inline std::string Block(const std::string& response) {
    const std::string rule = std::string(87, '-') + "\r\n";
    return rule + "AN ERROR OR UNEXPECTED SERVER RESPONSE OCCURED. DETAILS:\r\n" + response + rule;
}

// The greeting and the login, as a scripted server answers them.
inline const std::vector<std::string> LoginReplies = {"220 ready\r\n", "331 password\r\n",
                                                      "230 in\r\n", "257 \"/\"\r\n"};

// A script of a server: the replies of the login, those of each later request on the open
// connection, and the rest as they come. Where the connection begins every request after the
// login with a NOOP, its reply goes first.
inline std::vector<std::string> Conversation(const std::vector<std::vector<std::string>>& requests,
                                             const std::vector<std::string>& rest = {}) {
    std::vector<std::string> script = LoginReplies;
    for (const std::vector<std::string>& request : requests) {
        if (CurlFtpConnection::BeginsRequestsWithNoop()) {
            script.push_back("200 noop\r\n");
        }
        script.insert(script.end(), request.begin(), request.end());
    }
    script.insert(script.end(), rest.begin(), rest.end());
    return script;
}
