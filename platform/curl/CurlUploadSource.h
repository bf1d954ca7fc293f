#pragma once

#include <cstddef>
#include <cstdio>
#include <curl/curl.h>

// The local file of a store, read no further than the size it had when the store began, so
// that the server is told the size and a shortened file fails instead of being cut short.
struct CurlUploadSource {
    std::FILE* file = nullptr;
    curl_off_t size = 0;
    curl_off_t remaining = 0;
    bool readFailed = false;

    // libcurl's read callback (CURLOPT_READFUNCTION), with the source as its data.
    static std::size_t Read(char* buffer, std::size_t size, std::size_t count, void* source);
    // libcurl's seek callback (CURLOPT_SEEKFUNCTION), for a body sent again after a redirect
    // or an authentication round.
    static int Seek(void* source, curl_off_t offset, int origin);
};
