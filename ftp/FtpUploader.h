#pragma once

#include "Internet.h"
#include "SystemErrorTexts.h"

#include <cstdint>
#include <string>
#include <vector>

class FileAccess;
class FtpSteps;
class StatusLog;

// The name a local file is stored under: the part of its path after the last folder separator,
// either kind.
std::string RemoteName(const std::string& localPath);

// Publishes the files of one update to the target of the remote location (an FTP, FTPS, SFTP,
// WebDAV or object storage server), narrating every step in the status
// log. One uploader serves a whole export run; before every Upload the caller fills
// uploadFiles and copies login, password, remotePath (right-trimmed) and the two flags from
// the job.
class CFtpUploader {
public:
    explicit CFtpUploader(Internet& internet);

    // Connects, enters the directory of remotePath, stores every file of uploadFiles (with
    // `useTempFile` 1 under "vltemp.tmp", then renamed), checks the size the server holds of
    // each against the bytes sent, and closes. True when the run reached its end, whatever
    // became of the single files; false when it stopped early.
    bool Upload(std::uint8_t useTempFile, StatusLog& statusLog);

    // Taken from remotePath at the start of every Upload.
    std::string server;
    std::string login;
    // Kept only in memory: no log line, output or file ever holds it.
    std::string password;
    // "[scheme://]server[:port]" optionally followed by "/directory"; Upload keeps the directory
    // part. The scheme ("ftps", "sftp") chooses a secure transport; without one it is FTP.
    std::string remotePath;
    // Local paths, in upload order.
    std::vector<std::string> uploadFiles;
    // The entries of uploadFiles from dependentBegin up to dependentEnd are stored only when
    // every entry before them was stored whole: a status that tells of new pictures never
    // reaches the server without them.
    std::size_t dependentBegin = 0;
    std::size_t dependentEnd = 0;
    // The failure message being composed.
    std::string message;
    SystemErrorTexts errorTexts;
    std::uint8_t disconnectAfterTransfer = 0;
    std::uint8_t passiveMode = 0;
    // True once the run is to stop: the connection abandons what it waits for or transfers,
    // no further file is tried, and the step under way stays as its "..." line. Upload then
    // returns false. Empty: the run always goes to its end.
    AbortCheck stopRequested;
    // The files of the last Upload that the server does not hold whole under their names.
    std::size_t failedFiles = 0;
    // The file system the files are read from, where given: a store that fails because a file
    // is reached through a link another user may have put there says so.
    FileAccess* files = nullptr;

private:
    // False when the file was abandoned for a stop.
    bool UploadFile(FtpSteps& steps, FtpConnection& connection, const std::string& entry,
                    std::uint8_t useTempFile, StatusLog& statusLog);

    Internet& internet;
    // A server that tells no sizes is said once in a run, not at every file.
    bool unverifiedSaid = false;
    // So is a target that needs no temporary name.
    bool tempNameSkippedSaid = false;
};
