#pragma once

#include <cstdint>
#include <string>

// The kinds of server an update is published to, named in the log lines that connect to one.
enum class TargetKind { Ftp, WebDav, S3 };

// What a server tells of the size of a file it holds.
enum class RemoteSize {
    Known,      // the size was told
    NotOffered, // the server does not tell sizes; the connection goes on
    Failed,     // the request failed: see GetLastError
};

// One connection to a publishing target, logged in: an FTP, FTPS or SFTP control connection,
// a WebDAV folder or an object storage bucket. The uploader and the connection test go
// through these operations alone, whatever the target. Destroying it disconnects.
class PublishTarget {
public:
    virtual ~PublishTarget() = default;

    // Enters the folder that later names are taken in.
    virtual bool SetCurrentDirectory(const std::string& directory) = 0;
    // Stores the local file under `remoteName` in the current folder, byte for byte.
    virtual bool PutFile(const std::string& localPath, const std::string& remoteName) = 0;
    // Makes a stored file visible under its final name, replacing what was published there.
    virtual bool RenameFile(const std::string& existingName, const std::string& newName) = 0;
    virtual bool DeleteFile(const std::string& name) = 0;
    // Verifies a store: the size of `remoteName` in the current folder as the server holds
    // it. Asking leaves the last response as it was, so that a failure after it still shows
    // the store's reply.
    virtual RemoteSize GetFileSize(const std::string& remoteName, std::uint64_t& size) = 0;
    // The bytes the last successful PutFile sent: the local file's size when the store began.
    virtual std::uint64_t GetSentSize() const = 0;
    // True where every store replaces the file whole at once, so that a reader never sees a
    // half-written one and no temporary name is needed.
    virtual bool StoresWhole() const { return false; }

    // The error code of the last operation that failed: a system code (2 file not found,
    // 5 access denied, 87 invalid parameter) or an internet code (12002 time-out, 12003 the
    // server refused: see the last response, 12017 abandoned by the abort check, 12029 cannot
    // connect, 12030/12031 connection terminated/reset).
    virtual std::uint32_t GetLastError() const = 0;
    // The server's last complete reply (an HTTP server's status line and the reason it gives),
    // every line with its "\r\n", cut to `maxLength` characters; false when there is none.
    virtual bool GetLastResponseInfo(std::string& response, std::size_t maxLength) const = 0;
};
