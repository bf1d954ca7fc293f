#include "FileDigests.h"

#include <memory>
#include <openssl/evp.h>

namespace {

struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextDeleter>;

std::string Hex(const unsigned char* bytes, unsigned int length) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0xF];
    }
    return hex;
}

Context Begin(const EVP_MD* kind) {
    Context context(EVP_MD_CTX_new());
    if (context && EVP_DigestInit_ex(context.get(), kind, nullptr) != 1) {
        context.reset();
    }
    return context;
}

bool End(EVP_MD_CTX* context, std::string& hex) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1) {
        return false;
    }
    hex = Hex(digest, length);
    return true;
}

} // namespace

bool FileDigests::Of(std::FILE* file, long long size, FileDigests& digests) {
    const Context sha256 = Begin(EVP_sha256());
    const Context md5 = Begin(EVP_md5());
    if (!sha256 || !md5) {
        return false;
    }
    char buffer[1 << 16];
    for (long long left = size; left > 0;) {
        const std::size_t wanted = left < static_cast<long long>(sizeof buffer)
                                       ? static_cast<std::size_t>(left)
                                       : sizeof buffer;
        const std::size_t got = std::fread(buffer, 1, wanted, file);
        if (got != wanted || EVP_DigestUpdate(sha256.get(), buffer, got) != 1 ||
            EVP_DigestUpdate(md5.get(), buffer, got) != 1) {
            return false;
        }
        left -= static_cast<long long>(got);
    }
    return std::fseek(file, 0, SEEK_SET) == 0 && End(sha256.get(), digests.sha256) &&
           End(md5.get(), digests.md5);
}

std::string FileDigests::Sha256(const std::string& text) {
    const Context context = Begin(EVP_sha256());
    std::string hex;
    if (!context || EVP_DigestUpdate(context.get(), text.data(), text.size()) != 1 ||
        !End(context.get(), hex)) {
        return "";
    }
    return hex;
}
