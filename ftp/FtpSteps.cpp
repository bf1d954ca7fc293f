#include "FtpSteps.h"

#include "FileAccess.h"
#include "RemoteLocation.h"
#include "StatusLog.h"
#include "SystemErrorTexts.h"

#include <algorithm>

namespace {

// The server's reply is read into a buffer of 256 characters, its terminating zero included.
constexpr std::size_t ResponseLength = 255;
constexpr std::size_t MessageLength = 1023;

constexpr const char* ResponseHeading =
    "AN ERROR OR UNEXPECTED SERVER RESPONSE OCCURED. DETAILS:\r\n";

// A reply is the server's text: its control bytes (a terminal's escape sequences, a bell) must
// not reach whatever shows the log. Its line ends stay.
std::string Printable(std::string reply) {
    for (char& c : reply) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\r' && c != '\n') || byte == 0x7F) {
            c = '?';
        }
    }
    return reply;
}

std::string ResponseBlock(const FtpConnection& connection) {
    const std::string rule = std::string(87, '-') + "\r\n";
    std::string response;
    if (!connection.GetLastResponseInfo(response, ResponseLength)) {
        response.clear();
    }
    return rule + ResponseHeading + Printable(std::move(response)) + rule;
}

} // namespace

FtpSteps::FtpSteps(const SystemErrorTexts& errorTexts, StatusLog& statusLog, std::string& message,
                   const AbortCheck& stopRequested, FileAccess* files)
    : errorTexts(errorTexts), statusLog(statusLog), message(message), stopRequested(stopRequested),
      files(files) {}

std::string FtpSteps::ModeText(std::uint8_t passiveMode) {
    return passiveMode == 1 ? " in passive mode." : " in active mode.";
}

// The FTP family names its mode; a target spoken to over HTTP has none.
std::string FtpSteps::ConnectionText(const std::string& server, std::uint8_t passiveMode) {
    const TargetKind kind = RemoteLocation::KindOf(server);
    return std::string(RemoteLocation::KindName(kind)) + " server " + server +
           (kind == TargetKind::Ftp ? ModeText(passiveMode) : ".");
}

std::unique_ptr<FtpConnection>
FtpSteps::Connect(InternetSession& session, const std::string& server, const std::string& login,
                  const std::string& password, std::uint8_t passiveMode) {
    kind = RemoteLocation::KindOf(server);
    statusLog.AppendPlain(std::string("ZIDUREZ: Connecting to ") + RemoteLocation::KindName(kind) +
                          " server...\r\n");
    std::unique_ptr<FtpConnection> connection =
        session.Connect(server, login, password, passiveMode == 1, message);
    if (!connection && StopRequested()) {
        return nullptr;
    }
    if (!connection) {
        message.resize(std::min(message.size(), MessageLength));
        statusLog.ReplaceLastLinePlain("ZIDUREZ: Unable to connect to " +
                                       ConnectionText(server, passiveMode) + " " + message +
                                       "\r\n");
        return nullptr;
    }
    statusLog.ReplaceLastLinePlain("ZIDUREZ: Connected to " + ConnectionText(server, passiveMode) +
                                   "\r\n");
    return connection;
}

bool FtpSteps::EnterDirectory(FtpConnection& connection, const std::string& directory) {
    if (connection.SetCurrentDirectory(directory)) {
        return true;
    }
    if (StopRequested()) {
        return false;
    }
    const std::uint16_t code = connection.GetLastError() & 0xFFFF;
    message = "Failed to enter the remote directory: " + directory + " [" + CodeAndText(code);
    // A code without a text says nothing by itself: the server's reply tells the reason. An
    // HTTP server's status line is always shown, as it tells more than the code.
    const bool replyNeeded = !errorTexts.Lookup(code) || kind != TargetKind::Ftp;
    message += replyNeeded ? "]\r\n" + ResponseBlock(connection) : "]\r\n";
    statusLog.AppendPlain("ZIDUREZ: " + message);
    return false;
}

StoreOutcome FtpSteps::Store(FtpConnection& connection, const std::string& localPath,
                             const std::string& storedName) {
    const auto failed = [&] {
        if (const std::string link = files ? files->ForeignLink(localPath) : std::string();
            !link.empty()) {
            return ReportForeignLink(storedName, link);
        }
        ReportFailure(connection, "Failed to store " + storedName);
        return StopRequested() ? StoreOutcome::Stopped : StoreOutcome::Failed;
    };
    if (!connection.PutFile(localPath, storedName)) {
        return failed();
    }
    held = 0;
    const RemoteSize answer = connection.GetFileSize(storedName, held);
    if (answer == RemoteSize::Failed) {
        return failed();
    }
    if (answer == RemoteSize::NotOffered) {
        return StoreOutcome::Unverified;
    }
    if (held == connection.GetSentSize()) {
        return StoreOutcome::Verified;
    }
    message = "Failed to store " + storedName + ": the server holds " + std::to_string(held) +
              " of " + std::to_string(connection.GetSentSize()) + " bytes.\r\n";
    statusLog.ReplaceLastLinePlain("ZIDUREZ: " + message);
    return StoreOutcome::Short;
}

StoreOutcome FtpSteps::ReportForeignLink(const std::string& storedName, const std::string& link) {
    message = "Failed to store " + storedName + ": " + link + FileAccess::ForeignLinkEnd;
    statusLog.ReplaceLastLinePlain("ZIDUREZ: " + message);
    return StoreOutcome::Failed;
}

bool FtpSteps::Rename(FtpConnection& connection, const std::string& existingName,
                      const std::string& newName) {
    return connection.RenameFile(existingName, newName) ||
           ReportFailure(connection, "Failed to rename " + existingName + " to " + newName);
}

bool FtpSteps::Delete(FtpConnection& connection, const std::string& name) {
    return connection.DeleteFile(name) || ReportFailure(connection, "Failed to delete " + name);
}

bool FtpSteps::StopRequested() const {
    return stopRequested && stopRequested();
}

bool FtpSteps::ReportFailure(const FtpConnection& connection, const std::string& failedStep) {
    if (StopRequested()) {
        return false;
    }
    message =
        failedStep + " on server. [" + CodeAndText(connection.GetLastError() & 0xFFFF) + "]\r\n";
    statusLog.ReplaceLastLinePlain("ZIDUREZ: " + message);
    statusLog.AppendPlain(ResponseBlock(connection));
    return false;
}

std::string FtpSteps::CodeAndText(std::uint16_t code) const {
    const std::optional<std::string_view> text = errorTexts.Lookup(code);
    return text ? std::to_string(code) + ": " + std::string(*text) : std::to_string(code);
}
