#include "CurlUploadSource.h"

#include <algorithm>

std::size_t CurlUploadSource::Read(char* buffer, std::size_t size, std::size_t count,
                                   void* source) {
    auto& upload = *static_cast<CurlUploadSource*>(source);
    const std::size_t wanted =
        std::min<curl_off_t>(static_cast<curl_off_t>(size * count), upload.remaining);
    if (wanted == 0) {
        return 0;
    }
    const std::size_t got = std::fread(buffer, 1, wanted, upload.file);
    if (got < wanted) {
        upload.readFailed = true;
        return CURL_READFUNC_ABORT;
    }
    upload.remaining -= static_cast<curl_off_t>(got);
    return got;
}

int CurlUploadSource::Seek(void* source, curl_off_t offset, int origin) {
    auto& upload = *static_cast<CurlUploadSource*>(source);
    if (origin != SEEK_SET || offset < 0 || offset > upload.size ||
        std::fseek(upload.file, static_cast<long>(offset), SEEK_SET) != 0) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    upload.remaining = upload.size - offset;
    return CURL_SEEKFUNC_OK;
}
