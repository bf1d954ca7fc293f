#pragma once

#include "CurlHttpConnection.h"

// A folder on a WebDAV server: a file is stored with PUT, made visible under its final name
// with MOVE (which replaces the published file whole), verified with HEAD and deleted with
// DELETE. Basic and digest authentication.
class CurlWebDavConnection final : public CurlHttpConnection {
public:
    // Connects to `baseUrl` ("https://host:port" or "http://host:port") and asks it for its
    // options, which a login that the server refuses fails. Null on failure, with the
    // failure's code in `error`.
    static std::unique_ptr<PublishTarget> Open(const std::string& baseUrl, const std::string& login,
                                               const std::string& password,
                                               const CurlConnectionOptions& options,
                                               std::uint32_t& error);

    // Asks for the folder's properties: a missing folder, or one the user may not see, fails.
    bool SetCurrentDirectory(const std::string& directory) override;
    bool RenameFile(const std::string& existingName, const std::string& newName) override;
    bool DeleteFile(const std::string& name) override;
    RemoteSize GetFileSize(const std::string& remoteName, std::uint64_t& size) override;

private:
    using CurlHttpConnection::CurlHttpConnection;

    bool Store(std::FILE* file, curl_off_t size, const std::string& remoteName) override;
    // The escaped path of `name` in the current folder.
    std::string PathOf(const std::string& name) const;

    // The escaped path of the current folder, ending in a slash.
    std::string folder = "/";
};
