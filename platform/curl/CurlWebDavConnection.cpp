#include "CurlWebDavConnection.h"

namespace {

using namespace InternetError;

constexpr long NotFound = 404;

} // namespace

std::unique_ptr<PublishTarget> CurlWebDavConnection::Open(const std::string& baseUrl,
                                                          const std::string& login,
                                                          const std::string& password,
                                                          const CurlConnectionOptions& options,
                                                          std::uint32_t& error) {
    CURL* handle = curl_easy_init();
    if (!handle) {
        error = InternalError;
        return nullptr;
    }
    std::unique_ptr<CurlWebDavConnection> connection(new CurlWebDavConnection(handle, baseUrl));
    if (!connection->Configure(login, password, options) ||
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST) != CURLE_OK) {
        error = InternalError;
        return nullptr;
    }
    // The server's answer proves that it speaks HTTP; whether the login may use the folder
    // shows when it is entered.
    if (!connection->Request("OPTIONS", "/", {})) {
        error = connection->GetLastError();
        return nullptr;
    }
    return connection;
}

bool CurlWebDavConnection::SetCurrentDirectory(const std::string& directory) {
    if (!CurlConnection::IsPlainName(directory)) {
        return Refuse(InvalidParameter);
    }
    const std::string escaped = CurlConnection::EscapedFolder(directory);
    if (!Succeeds("PROPFIND", escaped, {"Depth: 0"})) {
        return false;
    }
    folder = escaped;
    return true;
}

bool CurlWebDavConnection::Store(std::FILE* file, curl_off_t size, const std::string& remoteName) {
    // No "100 Continue" is waited for: the body follows the headers at once.
    const bool stored = Succeeds("PUT", PathOf(remoteName),
                                 {std::string("Content-Type: ") + ContentType(remoteName),
                                  "Cache-Control: no-cache", "Expect:"},
                                 file, size);
    if (stored) {
        StoreSucceeded(size);
    }
    return stored;
}

bool CurlWebDavConnection::RenameFile(const std::string& existingName, const std::string& newName) {
    if (!CurlConnection::IsPlainName(existingName) || !CurlConnection::IsPlainName(newName)) {
        return Refuse(InvalidParameter);
    }
    return Succeeds("MOVE", PathOf(existingName),
                    {"Destination: " + BaseUrl() + PathOf(newName), "Overwrite: T"});
}

bool CurlWebDavConnection::DeleteFile(const std::string& name) {
    if (!CurlConnection::IsPlainName(name)) {
        return Refuse(InvalidParameter);
    }
    return Succeeds("DELETE", PathOf(name), {});
}

RemoteSize CurlWebDavConnection::GetFileSize(const std::string& remoteName, std::uint64_t& size) {
    if (!CurlConnection::IsPlainName(remoteName)) {
        Refuse(InvalidParameter);
        return RemoteSize::Failed;
    }
    const Saved store = Save();
    const auto failed = [&](std::uint32_t code) {
        Restore(store);
        Fail(code);
        return RemoteSize::Failed;
    };
    if (!Request("HEAD", PathOf(remoteName), {})) {
        return failed(GetLastError());
    }
    const Response& answer = LastResponse();
    if (answer.status == NotFound) {
        return failed(FileNotFound);
    }
    const RemoteSize told = ContentLength(answer, size);
    Restore(store);
    return told;
}

std::string CurlWebDavConnection::PathOf(const std::string& name) const {
    return folder + CurlConnection::Escaped(name);
}
