#include "CurlS3Connection.h"

#include "FileDigests.h"
#include "RemoteLocation.h"

#include <algorithm>
#include <cctype>

namespace {

using namespace InternetError;

constexpr const char* DefaultRegion = "us-east-1";
constexpr long NotFound = 404;

// The payload hash of a request without a body: the SHA-256 of nothing.
std::string EmptyPayload() {
    return "x-amz-content-sha256: "
           "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
}

// The host part of "scheme://host:port".
std::string HostOf(const std::string& baseUrl) {
    const std::size_t begin = baseUrl.find("://") + 3;
    const std::size_t end = baseUrl.find_first_of(":/", begin);
    return baseUrl.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// An ETag of one whole PUT is the MD5 of the body in quotes; one with a dash is of a
// multipart upload, and one of another form tells nothing comparable.
std::string PlainMd5(std::string etag) {
    std::erase(etag, '"');
    std::ranges::transform(etag, etag.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool plain = etag.size() == 32 && std::ranges::all_of(etag, [](unsigned char c) {
                           return std::isxdigit(c) != 0;
                       });
    return plain ? etag : "";
}

} // namespace

CurlS3Connection::CurlS3Connection(CURL* handle, std::string baseUrl, std::string hostBucket,
                                   bool wrongPayloadHash)
    : CurlHttpConnection(handle, std::move(baseUrl)), hostBucket(std::move(hostBucket)),
      wrongPayloadHash(wrongPayloadHash) {}

std::unique_ptr<PublishTarget> CurlS3Connection::Open(const std::string& baseUrl,
                                                      const std::string& login,
                                                      const std::string& password,
                                                      const CurlConnectionOptions& options,
                                                      std::uint32_t& error) {
    CURL* handle = curl_easy_init();
    if (!handle) {
        error = InternalError;
        return nullptr;
    }
    std::unique_ptr<CurlS3Connection> connection(new CurlS3Connection(
        handle, baseUrl, VirtualHostBucket(HostOf(baseUrl)), options.faults.wrongPayloadHash));
    if (!connection->Configure(login, password, options)) {
        error = InternalError;
        return nullptr;
    }
    // Signed from the first request on, so that the secret never travels as a password; any
    // answer shows that the server is reached, and the key is first judged on the bucket. Some
    // gateways follow the head of this answer with a body, so its connection is not reused.
    if (!connection->SignFor(options.region.empty() ? DefaultRegion : options.region)) {
        error = connection->GetLastError();
        return nullptr;
    }
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    const bool reached = connection->Request("HEAD", "/", {EmptyPayload()});
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 0L);
    if (!reached) {
        error = connection->GetLastError();
        return nullptr;
    }
    return connection;
}

std::string CurlS3Connection::VirtualHostBucket(const std::string& host) {
    const std::size_t dot = host.find('.');
    if (dot == std::string::npos || dot == 0) {
        return "";
    }
    const std::string rest = host.substr(dot + 1);
    const bool named = rest.starts_with("s3.") || rest.starts_with("s3-") || rest == "localhost";
    return named ? host.substr(0, dot) : "";
}

std::string CurlS3Connection::SigningScope(const std::string& region) {
    return "aws:amz:" + region + ":s3";
}

bool CurlS3Connection::SignFor(const std::string& region) {
    if (!CurlConnection::IsPlainName(region) || region.find(':') != std::string::npos) {
        return Refuse(InvalidParameter);
    }
    scope = SigningScope(region);
    return curl_easy_setopt(Handle(), CURLOPT_AWS_SIGV4, scope.c_str()) == CURLE_OK ||
           Fail(InternalError);
}

bool CurlS3Connection::SetCurrentDirectory(const std::string& directory) {
    std::string path = directory;
    const std::string region = RemoteLocation::TakeRegion(path);
    if (!CurlConnection::IsPlainName(path)) {
        return Refuse(InvalidParameter);
    }
    if (!region.empty() && !SignFor(region)) {
        return false;
    }
    const std::string escaped = CurlConnection::EscapedFolder(path);
    // The bucket is the first folder in path style. A wrong key, a missing bucket or a key
    // without rights fails its HEAD; its listing, kept empty, then tells why, as the answer
    // to a HEAD has no body (and a listing's body comes a moment after its head).
    const std::string bucket =
        hostBucket.empty() ? escaped.substr(0, escaped.find('/', 1) + 1) : std::string("/");
    if (bucket == "/" && hostBucket.empty()) {
        return Refuse(PathNotFound);
    }
    if (!Succeeds("HEAD", bucket, {EmptyPayload()}) &&
        (LastResponse().status == 0 ||
         !Succeeds("GET", bucket + "?max-keys=0", {EmptyPayload()}))) {
        return false;
    }
    folder = escaped;
    return true;
}

bool CurlS3Connection::Store(std::FILE* file, curl_off_t size, const std::string& remoteName) {
    // A location that names no bucket, in the path or the host, has nowhere to store.
    if (folder == "/" && hostBucket.empty()) {
        return Refuse(PathNotFound);
    }
    FileDigests digests;
    if (!FileDigests::Of(file, size, digests)) {
        return Fail(AccessDenied);
    }
    // libcurl 7.88 signs no payload hash of its own: the header's is the one signed. An empty
    // header that would take libcurl's "Expect" off is signed but not sent.
    const std::string payloadHash =
        wrongPayloadHash ? FileDigests::Sha256("not the body") : digests.sha256;
    const bool stored =
        Succeeds("PUT", PathOf(remoteName),
                 {std::string("Content-Type: ") + ContentType(remoteName),
                  "Cache-Control: no-cache", "x-amz-content-sha256: " + payloadHash},
                 file, size);
    if (stored) {
        storedMd5 = digests.md5;
        StoreSucceeded(size);
    }
    return stored;
}

bool CurlS3Connection::RenameFile(const std::string&, const std::string&) {
    return Refuse(NotSupported);
}

bool CurlS3Connection::DeleteFile(const std::string& name) {
    if (!CurlConnection::IsPlainName(name) || name.empty()) {
        return Refuse(InvalidParameter);
    }
    return Succeeds("DELETE", PathOf(name), {EmptyPayload()});
}

RemoteSize CurlS3Connection::GetFileSize(const std::string& remoteName, std::uint64_t& size) {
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
    if (!Request("HEAD", PathOf(remoteName), {EmptyPayload()})) {
        return failed(GetLastError());
    }
    const Response& answer = LastResponse();
    if (answer.status == NotFound) {
        return failed(FileNotFound);
    }
    if (ContentLength(answer, size) == RemoteSize::NotOffered) {
        Restore(store);
        return RemoteSize::NotOffered;
    }
    // Same size, other bytes: the object is not what was sent.
    const auto etag = answer.headers.find("etag");
    const std::string md5 = etag == answer.headers.end() ? "" : PlainMd5(etag->second);
    if (!md5.empty() && md5 != storedMd5) {
        return failed(DataError);
    }
    Restore(store);
    return RemoteSize::Known;
}

std::string CurlS3Connection::PathOf(const std::string& name) const {
    return folder + CurlConnection::Escaped(name);
}
