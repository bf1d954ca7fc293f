/*
 * Stores the files of one update on a remote server over a single connection, logging each step.
 * Upload splits the location, gets the computer online, opens session and connection, enters the
 * directory and hands the entries in order to UploadFile, which stores one and, with a temporary
 * name, renames it into place. Both count files that did not arrive in failedFiles, and the loop
 * goes on after such a failure; only a stop ends it early.
 */
#include "FtpUploader.h"

#include "FtpSteps.h"
#include "InternetErrorCodes.h"
#include "RemoteLocation.h"
#include "StatusLog.h"

#include <memory>

namespace {

constexpr const char* Agent = "Vellicor: ZIDUREZ";
constexpr const char* TempFileName = "vltemp.tmp";

constexpr const char* ConnectingLine = "ZIDUREZ: Connecting...\r\n";
constexpr const char* NoConnectionLine = "ZIDUREZ: Unable to establish connection.\r\n";
constexpr const char* ConnectedLine = "ZIDUREZ: Connection established.\r\n";
constexpr const char* DisconnectingLine = "ZIDUREZ: Disconnecting...\r\n";
constexpr const char* DisconnectFailedLine = "DOZORU: Unable to disconnect.\r\n";
constexpr const char* NotStoredAfterFailureEnd =
    " is left for the next update: a file before it was not stored.\r\n";
constexpr const char* TempNameSkippedLine =
    "ZIDUREZ: The server replaces each stored file whole; the temporary name is not used.\r\n";

} // namespace

// Both "C:\pics\cam.gif" and "pics/cam.gif" give "cam.gif"; a path that ends in a separator gives
// an empty name.
std::string RemoteName(const std::string& localPath) {
    const std::size_t separator = localPath.find_last_of("/\\");
    return separator == std::string::npos ? localPath : localPath.substr(separator + 1);
}

CFtpUploader::CFtpUploader(Internet& internet) : internet(internet) {}

bool CFtpUploader::Upload(std::uint8_t useTempFile, StatusLog& statusLog) {
    failedFiles = 0;
    // Split gets a copy because remotePath is also where it puts the directory. The full location
    // is gone from remotePath afterwards, so it must be set again before the next Upload.
    const std::string location = remotePath;
    RemoteLocation::Split(location, server, remotePath);

    statusLog.AppendPlain(ConnectingLine);
    // Dialling is tried only on a modem connection; if it fails, AttemptConnect still gets its
    // chance.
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

    FtpSteps steps(errorTexts, statusLog, message, stopRequested, files);
    std::unique_ptr<FtpConnection> connection =
        steps.Connect(*session, server, login, password, passiveMode);
    if (!connection || (!remotePath.empty() && !steps.EnterDirectory(*connection, remotePath))) {
        return false;
    }

    // Object storage replaces a file whole at every store: a temporary name would only cost a
    // copy.
    if (useTempFile == 1 && connection->StoresWhole()) {
        // Changes only this call's parameter: every file of this Upload then goes straight to its
        // final name.
        useTempFile = 0;
        if (!tempNameSkippedSaid) {
            statusLog.AppendPlain(TempNameSkippedLine);
            tempNameSkippedSaid = true;
        }
    }
    bool stopped = false;
    for (std::size_t i = 0; i < uploadFiles.size() && !stopped; ++i) {
        const std::string& entry = uploadFiles[i];
        // With dependentBegin 2 and dependentEnd 4, a failure of entry 0 or 1 holds back entries 2
        // and 3, and a failure of entry 2 holds back entry 3. Held entries count as failed too.
        // Equal bounds, the default, hold nothing back.
        if (i >= dependentBegin && i < dependentEnd && failedFiles != 0) {
            ++failedFiles;
            statusLog.AppendPlain("ZIDUREZ: " + entry + NotStoredAfterFailureEnd);
            continue;
        }
        stopped =
            steps.StopRequested() || !UploadFile(steps, *connection, entry, useTempFile, statusLog);
    }
    // Closed here and not at the end of the scope, because the hang-up below would take the line
    // away from under it.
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

bool CFtpUploader::UploadFile(FtpSteps& steps, FtpConnection& connection, const std::string& entry,
                              std::uint8_t useTempFile, StatusLog& statusLog) {
    const std::string remoteName = RemoteName(entry);
    statusLog.AppendPlain("ZIDUREZ: Uploading " + entry + "...\r\n");

    // The size is checked before the rename, so that a short file never replaces the
    // published one.
    const StoreOutcome stored =
        steps.Store(connection, entry, useTempFile == 1 ? TempFileName : remoteName);
    // Returning before the rename keeps a failed or short file under the temporary name, and true
    // lets the next file be tried. Only the low 16 bits of the error are compared, so 0x80070002
    // would count as 2.
    if (stored == StoreOutcome::Failed || stored == StoreOutcome::Short) {
        ++failedFiles;
        // The error's code and text speak of the server; the file was never sent.
        if (stored == StoreOutcome::Failed &&
            (connection.GetLastError() & 0xFFFF) == InternetError::FileNotFound) {
            statusLog.AppendPlain("ZIDUREZ: " + entry + " does not exist on this computer.\r\n");
        }
        return true;
    }
    if (stored == StoreOutcome::Stopped) {
        return false;
    }
    // Until the rename succeeds the file is not under its published name, so a failed rename
    // counts as a failed file. It ends the run only when a stop was requested.
    if (useTempFile == 1 && !steps.Rename(connection, TempFileName, remoteName)) {
        ++failedFiles;
        return !steps.StopRequested();
    }
    statusLog.ReplaceLastLinePlain("ZIDUREZ: " + entry + " stored.\r\n");
    // An unverified file still counts as stored: failedFiles stays as it is, and dependent entries
    // are not held back.
    if (stored == StoreOutcome::Unverified && !unverifiedSaid) {
        statusLog.AppendPlain(FtpSteps::UnverifiedLine);
        unverifiedSaid = true;
    }
    return true;
}
