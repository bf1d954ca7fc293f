#pragma once

// What the tests of real uploads share: short time-outs and the log's response block.
#include "CurlInternet.h"
#include "WholeFiles.h"

#include <chrono>
#include <string>

// Short, so that a server that stops answering costs the tests seconds, not a minute, yet long
// enough for a busy machine to answer in time.
inline constexpr CurlTimeouts ShortTimeouts{std::chrono::seconds(5), std::chrono::seconds(3)};

inline std::string Block(const std::string& response) {
    const std::string rule = std::string(87, '-') + "\r\n";
    return rule + "AN ERROR OR UNEXPECTED SERVER RESPONSE OCCURED. DETAILS:\r\n" + response + rule;
}
