#pragma once

// What the tests of real uploads share: short time-outs, the log's response block, and files
// read and written whole.
#include "CurlInternet.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Short, so that a server that stops answering costs the tests seconds, not a minute, yet long
// enough for a busy machine to answer in time.
inline constexpr CurlTimeouts ShortTimeouts{std::chrono::seconds(5), std::chrono::seconds(3)};

inline std::string Block(const std::string& response) {
    const std::string rule = std::string(87, '-') + "\r\n";
    return rule + "AN ERROR OR UNEXPECTED SERVER RESPONSE OCCURED. DETAILS:\r\n" + response + rule;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
