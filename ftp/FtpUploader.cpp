#include "FtpUploader.h"

#include "Internet.h"
#include "StatusLog.h"

#include <algorithm>
#include <memory>

namespace {

constexpr const char* Agent = "Vellicor: ZIDUREZ";
constexpr const char* TempFileName = "vltemp.tmp";
// The server's reply is read into a buffer of 256 characters, its terminating zero included.
constexpr std::size_t ResponseLength = 255;
constexpr std::size_t MessageLength = 1023;

constexpr const char* ConnectingLine = "ZIDUREZ: Connecting...\r\n";
constexpr const char* NoConnectionLine = "ZIDUREZ: Unable to establish connection.\r\n";
constexpr const char* ConnectedLine = "ZIDUREZ: Connection established.\r\n";
constexpr const char* ConnectingToServerLine = "ZIDUREZ: Connecting to FTP server...\r\n";
constexpr const char* DisconnectingLine = "ZIDUREZ: Disconnecting...\r\n";
constexpr const char* DisconnectFailedLine = "DOZORU: Unable to disconnect.\r\n";
constexpr const char* UnverifiedLine =
    "ZIDUREZ: The server does not tell the size of a stored file; stored files are not "
    "verified.\r\n";
constexpr const char* ResponseHeading =
    "AN ERROR OR UNEXPECTED SERVER RESPONSE OCCURED. DETAILS:\r\n";

std::string ModeText(std::uint8_t passiveMode) {
    return passiveMode == 1 ? " in passive mode." : " in active mode.";
}

// The part of a local path after its last folder separator, either kind.
std::string RemoteName(const std::string& localPath) {
    const std::size_t separator = localPath.find_last_of("/\\");
    return separator == std::string::npos ? localPath : localPath.substr(separator + 1);
}

// A reply is the server's text: its control bytes (a terminal's escape sequences, a bell) must
// not reach whatever shows the log. Its line ends stay.
std::string Printable(std::string reply) {
    for (char& c : reply) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\r' && c != '\n') || byte == 0x7F)
            c = '?';
    }
    return reply;
}

std::string ResponseBlock(const FtpConnection& connection) {
    const std::string rule = std::string(87, '-') + "\r\n";
    std::string response;
    if (!connection.GetLastResponseInfo(response, ResponseLength))
        response.clear();
    return rule + ResponseHeading + Printable(std::move(response)) + rule;
}

} // namespace

CFtpUploader::CFtpUploader(Internet& internet) : internet(internet) {}

bool CFtpUploader::Upload(std::uint8_t useTempFile, StatusLog& statusLog) {
    // A leading "scheme://" (ftps, sftp) belongs to the server name; the directory begins at
    // the first slash after it.
    const std::size_t schemeEnd = remotePath.find("://");
    const std::size_t hostStart =
        schemeEnd != std::string::npos && schemeEnd > 0 && schemeEnd < remotePath.find('/')
            ? schemeEnd + 3
            : 0;
    const std::size_t slash = remotePath.find('/', hostStart);
    if (slash == std::string::npos || slash == hostStart) {
        server = remotePath;
        remotePath.clear();
    } else {
        server = remotePath.substr(0, slash);
        remotePath.erase(0, slash);
    }

    statusLog.AppendPlain(ConnectingLine);
    const bool dialled =
        internet.GetConnectedState() == InternetConnectionModem && internet.Autodial();
    if (!dialled && !internet.AttemptConnect()) {
        statusLog.ReplaceLastLinePlain(NoConnectionLine);
        return false;
    }
    statusLog.ReplaceLastLinePlain(ConnectedLine);

    // Declared before the connection, so that every early return closes the connection first
    // and then ends the session.
    const std::unique_ptr<InternetSession> session = internet.OpenSession(Agent, stopRequested);
    if (!session) {
        statusLog.ReplaceLastLinePlain(NoConnectionLine);
        return false;
    }

    statusLog.AppendPlain(ConnectingToServerLine);
    std::unique_ptr<FtpConnection> connection =
        session->Connect(server, login, password, passiveMode == 1, message);
    // A stop leaves the step under way as its "..." line, for the caller to say why.
    if (!connection && StopRequested())
        return false;
    if (!connection) {
        message.resize(std::min(message.size(), MessageLength));
        statusLog.ReplaceLastLinePlain("ZIDUREZ: Unable to connect to FTP server " + server +
                                       ModeText(passiveMode) + " " + message + "\r\n");
        return false;
    }
    statusLog.ReplaceLastLinePlain("ZIDUREZ: Connected to FTP server " + server +
                                   ModeText(passiveMode) + "\r\n");

    if (!remotePath.empty() && !connection->SetCurrentDirectory(remotePath)) {
        if (StopRequested())
            return false;
        const std::uint16_t code = connection->GetLastError() & 0xFFFF;
        message = "Failed to enter the remote directory: " + remotePath + " [" + CodeAndText(code);
        // A code without a text says nothing by itself: the server's reply tells the reason.
        message += errorTexts.Lookup(code) ? "]\r\n" : "]\r\n" + ResponseBlock(*connection);
        statusLog.AppendPlain("ZIDUREZ: " + message);
        return false;
    }

    bool stopped = false;
    for (const std::string& entry : uploadFiles) {
        stopped = StopRequested() || !UploadFile(*connection, entry, useTempFile, statusLog);
        if (stopped)
            break;
    }
    connection.reset();

    if (internet.GetConnectedState() == InternetConnectionModem && disconnectAfterTransfer == 1) {
        statusLog.AppendPlain(DisconnectingLine);
        if (!internet.AutodialHangup()) {
            statusLog.ReplaceLastLinePlain(DisconnectFailedLine);
            return false;
        }
    }
    return !stopped;
}

bool CFtpUploader::UploadFile(FtpConnection& connection, const std::string& entry,
                              std::uint8_t useTempFile, StatusLog& statusLog) {
    const std::string remoteName = RemoteName(entry);
    statusLog.AppendPlain("ZIDUREZ: Uploading " + entry + "...\r\n");

    const std::string storedName = useTempFile == 1 ? TempFileName : remoteName;
    if (!connection.PutFile(entry, storedName))
        return ReportFailure(connection, "Failed to store " + storedName, statusLog);
    // Checked before the rename, so that a short file never replaces the published one.
    std::uint64_t held = 0;
    const RemoteSize answer = connection.GetFileSize(storedName, held);
    if (answer == RemoteSize::Failed)
        return ReportFailure(connection, "Failed to store " + storedName, statusLog);
    if (answer == RemoteSize::Known && held != connection.GetSentSize()) {
        message = "Failed to store " + storedName + ": the server holds " + std::to_string(held) +
                  " of " + std::to_string(connection.GetSentSize()) + " bytes.\r\n";
        statusLog.ReplaceLastLinePlain("ZIDUREZ: " + message);
        return true;
    }
    if (useTempFile == 1 && !connection.RenameFile(TempFileName, remoteName))
        return ReportFailure(connection,
                             std::string("Failed to rename ") + TempFileName + " to " + remoteName,
                             statusLog);
    statusLog.ReplaceLastLinePlain("ZIDUREZ: " + entry + " stored.\r\n");
    if (answer == RemoteSize::NotOffered && !unverifiedSaid) {
        statusLog.AppendPlain(UnverifiedLine);
        unverifiedSaid = true;
    }
    return true;
}

bool CFtpUploader::ReportFailure(const FtpConnection& connection, const std::string& failedStep,
                                 StatusLog& statusLog) {
    if (StopRequested())
        return false;
    message =
        failedStep + " on server. [" + CodeAndText(connection.GetLastError() & 0xFFFF) + "]\r\n";
    statusLog.ReplaceLastLinePlain("ZIDUREZ: " + message);
    statusLog.AppendPlain(ResponseBlock(connection));
    return true;
}

bool CFtpUploader::StopRequested() const {
    return stopRequested && stopRequested();
}

std::string CFtpUploader::CodeAndText(std::uint16_t code) const {
    const std::optional<std::string_view> text = errorTexts.Lookup(code);
    return text ? std::to_string(code) + ": " + std::string(*text) : std::to_string(code);
}
