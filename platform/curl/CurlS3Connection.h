#pragma once

#include "CurlHttpConnection.h"

#include <string>

// A bucket of an object storage server, and a folder in it: each file is one PUT of the whole
// file, signed with AWS Signature Version 4 by libcurl (the login is the access key id, the
// password the secret key), verified with HEAD (its size, and its MD5 where the ETag is a
// plain one) and deleted with DELETE. A stored object replaces the published one whole, so
// nothing is renamed. The bucket is the first folder of the path, or the first label of the
// host where the host begins with it (virtual-host style: "bucket.s3.example.com",
// "bucket.localhost").
class CurlS3Connection final : public CurlHttpConnection {
public:
    // Connects to `baseUrl` ("https://host:port" or "http://host:port"), whose answer to an
    // unsigned request shows that it is reached; requests are then signed for the region of
    // `options` (us-east-1 where it names none). Null on failure, with the failure's code in
    // `error`.
    static std::unique_ptr<PublishTarget> Open(const std::string& baseUrl, const std::string& login,
                                               const std::string& password,
                                               const CurlConnectionOptions& options,
                                               std::uint32_t& error);

    // "/bucket/folder" (or "/folder" in virtual-host style), optionally ending in
    // "?region=NAME": the bucket must exist and let the key list it.
    bool SetCurrentDirectory(const std::string& directory) override;
    // Never asked for, since a store replaces the object whole.
    bool RenameFile(const std::string& existingName, const std::string& newName) override;
    bool DeleteFile(const std::string& name) override;
    RemoteSize GetFileSize(const std::string& remoteName, std::uint64_t& size) override;
    bool StoresWhole() const override { return true; }

    // The first label of `host` where it names the bucket ("bucket.s3.amazonaws.com",
    // "bucket.s3-eu-west-1.amazonaws.com", "bucket.localhost"); empty otherwise.
    static std::string VirtualHostBucket(const std::string& host);
    // The SigV4 provider text of libcurl for `region`.
    static std::string SigningScope(const std::string& region);

private:
    CurlS3Connection(CURL* handle, std::string baseUrl, std::string hostBucket,
                     bool wrongPayloadHash);

    bool Store(std::FILE* file, curl_off_t size, const std::string& remoteName) override;
    bool SignFor(const std::string& region);
    // The escaped path of `name` in the current folder.
    std::string PathOf(const std::string& name) const;

    // The bucket named by the host, in virtual-host style.
    std::string hostBucket;
    // "/bucket/" or "/bucket/folder/" escaped, or "/" and "/folder/" in virtual-host style.
    std::string folder = "/";
    std::string scope;
    // The MD5 of the last file stored, in lower-case hex, for its verification.
    std::string storedMd5;
    // For tests: every store announces a payload hash that is not the body's.
    bool wrongPayloadHash;
};
