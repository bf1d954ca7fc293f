#pragma once

#include "Internet.h"

#include <cstdint>
#include <memory>
#include <string>

class FileAccess;
class StatusLog;
class SystemErrorTexts;

// How a store ended.
enum class StoreOutcome {
    Verified,   // the server holds every byte sent
    Unverified, // stored, but the server tells no sizes
    Short,      // the server holds fewer or more bytes than were sent
    Failed,     // the store or the size request failed
    Stopped,    // abandoned for a stop
};

// The steps of a run on any publishing target, each narrated in the status log with the lines of
// the uploader: a failure names its code, its system text and the server's reply. A step that fails
// because of a stop writes nothing, so that its "..." line stays as the last word.
class FtpSteps {
public:
    // `message` receives every failure message composed; `stopRequested` may be empty. `files`,
    // where given, names a link a failed store did not follow.
    FtpSteps(const SystemErrorTexts& errorTexts, StatusLog& statusLog, std::string& message,
             const AbortCheck& stopRequested, FileAccess* files = nullptr);

    static std::string ModeText(std::uint8_t passiveMode);
    // "FTP server <server> in passive mode." or "WebDAV server <server>.", as the connection
    // lines name the target.
    static std::string ConnectionText(const std::string& server, std::uint8_t passiveMode);

    // Appends the connecting line and replaces it by the result. Null on failure, with the
    // failure's text in `message`.
    std::unique_ptr<FtpConnection> Connect(InternetSession& session, const std::string& server,
                                           const std::string& login, const std::string& password,
                                           std::uint8_t passiveMode);
    // Appends the failure line when the directory is not entered.
    bool EnterDirectory(FtpConnection& connection, const std::string& directory);
    // Stores the local file under `storedName` and compares the size the server then holds
    // with the bytes sent. A failure replaces the last line.
    StoreOutcome Store(FtpConnection& connection, const std::string& localPath,
                       const std::string& storedName);
    // The size the server held of the last file stored, where it told it.
    std::uint64_t HeldSize() const { return held; }
    // A failure replaces the last line.
    bool Rename(FtpConnection& connection, const std::string& existingName,
                const std::string& newName);
    bool Delete(FtpConnection& connection, const std::string& name);

    bool StopRequested() const;

    // Said when a store is Unverified.
    static constexpr const char* UnverifiedLine =
        "ZIDUREZ: The server does not tell the size of a stored file; stored files are not "
        "verified.\r\n";

private:
    // Replaces the last line by the failed step with the last error, followed by the server's
    // reply; false in any case.
    bool ReportFailure(const FtpConnection& connection, const std::string& failedStep);
    // A local file that is not read because it is reached through a foreign link.
    StoreOutcome ReportForeignLink(const std::string& storedName, const std::string& link);
    // "code: text", or the bare code when the table has no text for it.
    std::string CodeAndText(std::uint16_t code) const;

    const SystemErrorTexts& errorTexts;
    StatusLog& statusLog;
    std::string& message;
    const AbortCheck& stopRequested;
    FileAccess* files;
    std::uint64_t held = 0;
    // The kind of the target connected to.
    TargetKind kind = TargetKind::Ftp;
};
