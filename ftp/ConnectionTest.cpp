#include "ConnectionTest.h"

#include "FtpSteps.h"
#include "InternetErrorCodes.h"
#include "LocalProbe.h"
#include "RemoteLocation.h"
#include "StatusLog.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr const char* Agent = "Vellicor: ZIDUREZ";
// Sixteen bytes, which no server takes for text to convert.
constexpr char ProbeBytes[] = "Vellicor probe\r\n";
constexpr std::uint64_t ProbeSize = sizeof ProbeBytes - 1;
static_assert(ProbeSize == 16);

// Replies that refuse the command of a data connection rather than the file: not
// understood, not implemented, or no data connection.
constexpr const char* DataReplies[] = {"425", "426", "500", "501", "502", "504"};
// Replies that open the data connection: the transfer began.
constexpr const char* OpeningReplies[] = {"125", "150"};
constexpr std::uint32_t TimeoutCode = 12002;
constexpr std::uint32_t ExtendedErrorCode = 12003;
constexpr std::uint32_t CannotConnectCode = 12029;
constexpr const char* StalledText =
    "the server accepted the data connection and then stopped answering";

std::string TrimRight(std::string text) {
    const auto end = text.find_last_not_of(" \t\r\n\v\f");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

std::string ModeName(std::uint8_t mode) {
    return mode == 1 ? "passive mode" : "active mode";
}

// Unique enough that two tests, or a test and a file of the user, never meet.
std::string RandomId() {
    std::random_device random;
    char id[17];
    std::snprintf(id, sizeof id, "%08x%08x", random(), random());
    return id;
}

} // namespace

CConnectionTest::CConnectionTest(Internet& internet) : internet(internet) {}

bool CConnectionTest::Run(StatusLog& statusLog, std::string& summary) {
    RemoteLocation::Split(TrimRight(remoteLocation), server, directory);
    if (server.empty()) {
        summary = "No remote location is set.";
        return false;
    }
    probeId = RandomId();
    const LocalProbe probe(probeId, std::string(ProbeBytes, ProbeSize));
    if (!probe.Written()) {
        summary = "The test file could not be written to " + LocalProbe::Parent().string() + ".";
        return false;
    }

    const Attempt chosen = Try(passiveMode, probe.Path().string(), statusLog);
    if (chosen.outcome == Outcome::DataConnectionFailed && RemoteLocation::HasModes(server)) {
        const std::uint8_t otherMode = passiveMode == 1 ? 0 : 1;
        const Attempt other = Try(otherMode, probe.Path().string(), statusLog);
        if (other.outcome == Outcome::Works) {
            summary = "The FTP server accepts uploads in " + ModeName(otherMode) + ", but not in " +
                      ModeName(passiveMode) + ". Select " + ModeName(otherMode) + "." +
                      Notes(other);
            return false;
        }
        if (other.outcome == Outcome::DataConnectionFailed) {
            summary = "The FTP server accepts the login, but no data connection can be made with "
                      "it, in passive mode or in active mode. A firewall may be in the way.";
            return false;
        }
        if (other.outcome != Outcome::Stopped && other.outcome != Outcome::ConnectFailed) {
            summary = Summary(otherMode, other);
            return false;
        }
    }
    summary = Summary(passiveMode, chosen);
    return chosen.outcome == Outcome::Works;
}

CConnectionTest::Attempt CConnectionTest::Try(std::uint8_t mode, const std::string& probe,
                                              StatusLog& statusLog) {
    Attempt attempt;
    const std::unique_ptr<InternetSession> session = internet.OpenSession(Agent, stopRequested);
    FtpSteps steps(errorTexts, statusLog, message, stopRequested);
    if (!session) {
        message = "No internet session could be opened.";
        attempt.outcome = Outcome::ConnectFailed;
        return attempt;
    }
    const std::unique_ptr<FtpConnection> connection =
        steps.Connect(*session, server, login, password, mode);
    if (!connection) {
        attempt.outcome = steps.StopRequested() ? Outcome::Stopped : Outcome::ConnectFailed;
        return attempt;
    }
    if (!directory.empty() && !steps.EnterDirectory(*connection, directory)) {
        attempt.outcome = steps.StopRequested()       ? Outcome::Stopped
                          : LoginRefused(*connection) ? Outcome::LoginRefused
                                                      : Outcome::DirectoryFailed;
        return attempt;
    }
    attempt = TryProbe(steps, *connection, probe, statusLog);
    if (steps.StopRequested()) {
        attempt.outcome = Outcome::Stopped;
    }
    return attempt;
}

CConnectionTest::Attempt CConnectionTest::TryProbe(FtpSteps& steps, FtpConnection& connection,
                                                   const std::string& probe, StatusLog& statusLog) {
    Attempt attempt;
    const std::string stored = ProbeName(".tmp");
    const std::string renamed = ProbeName(".txt");
    const auto remove = [&](const std::string& name) {
        statusLog.AppendPlain("ZIDUREZ: Deleting " + name + "...\r\n");
        if (steps.Delete(connection, name)) {
            statusLog.ReplaceLastLinePlain("ZIDUREZ: " + name + " deleted.\r\n");
        } else {
            attempt.deleteFailed = true;
        }
    };

    // Where a store replaces the file whole, the probe goes straight to its final name.
    const std::string first = connection.StoresWhole() ? renamed : stored;
    statusLog.AppendPlain("ZIDUREZ: Uploading " + first + "...\r\n");
    switch (steps.Store(connection, probe, first)) {
    case StoreOutcome::Failed:
        attempt.outcome = LoginRefused(connection)           ? Outcome::LoginRefused
                          : StalledAfterOpening(connection)  ? Outcome::StalledAfterOpening
                          : DataConnectionFailed(connection) ? Outcome::DataConnectionFailed
                                                             : Outcome::StoreRefused;
        return attempt;
    case StoreOutcome::Stopped:
        return attempt;
    case StoreOutcome::Short:
        attempt.held = steps.HeldSize();
        attempt.outcome = Outcome::KeptShort;
        remove(first);
        return attempt;
    case StoreOutcome::Unverified:
        attempt.unverified = true;
        break;
    case StoreOutcome::Verified:
        break;
    }
    statusLog.ReplaceLastLinePlain("ZIDUREZ: " + first + " stored.\r\n");
    if (attempt.unverified) {
        statusLog.AppendPlain(FtpSteps::UnverifiedLine);
    }
    if (connection.StoresWhole()) {
        attempt.outcome = Outcome::Works;
        remove(renamed);
        return attempt;
    }

    statusLog.AppendPlain("ZIDUREZ: Renaming " + stored + " to " + renamed + "...\r\n");
    if (!steps.Rename(connection, stored, renamed)) {
        attempt.renameRefused = true;
        attempt.outcome = useTempFile == 1 ? Outcome::RenameRefused : Outcome::Works;
        remove(stored);
        return attempt;
    }
    statusLog.ReplaceLastLinePlain("ZIDUREZ: " + stored + " renamed to " + renamed + ".\r\n");
    attempt.outcome = Outcome::Works;
    remove(renamed);
    return attempt;
}

bool CConnectionTest::LoginRefused(const FtpConnection& connection) {
    return connection.GetLastError() == InternetError::LogonFailure;
}

// The server opened the data connection and then let the transfer stall: no mode or firewall
// is to blame.
bool CConnectionTest::StalledAfterOpening(const FtpConnection& connection) {
    std::string reply;
    return (connection.GetLastError() & 0xFFFF) == TimeoutCode &&
           connection.GetLastResponseInfo(reply, 3) &&
           std::ranges::find(OpeningReplies, reply) != std::end(OpeningReplies);
}

bool CConnectionTest::DataConnectionFailed(const FtpConnection& connection) {
    const std::uint32_t code = connection.GetLastError() & 0xFFFF;
    if (code == CannotConnectCode || code == TimeoutCode) {
        return true;
    }
    std::string reply;
    if (code != ExtendedErrorCode || !connection.GetLastResponseInfo(reply, 3)) {
        return false;
    }
    return std::ranges::find(DataReplies, reply) != std::end(DataReplies);
}

std::string CConnectionTest::ProbeName(const char* extension) const {
    return "vlprobe-" + probeId + extension;
}

std::string CConnectionTest::Summary(std::uint8_t mode, const Attempt& attempt) const {
    const std::string modeText = RemoteLocation::HasModes(server) ? " in " + ModeName(mode) : "";
    const std::string kind = RemoteLocation::KindName(RemoteLocation::KindOf(server));
    const std::string theServer = "The " + kind + " server";
    const std::string where = directory.empty() ? "the login directory" : directory;
    switch (attempt.outcome) {
    case Outcome::Works:
        return theServer + " accepts uploads" + modeText + "." + Notes(attempt);
    case Outcome::ConnectFailed:
        return "Unable to connect to " + kind + " server " + server + ". " + message;
    case Outcome::LoginRefused:
        return theServer + " does not accept the login and password. Check them.";
    case Outcome::DirectoryFailed:
        return theServer + " accepts the login, but the remote directory " + directory +
               " cannot be entered. Check the remote location.";
    case Outcome::DataConnectionFailed:
        return "The FTP server accepts the login, but no data connection can be made with it" +
               modeText + ".";
    case Outcome::StalledAfterOpening:
        return "The FTP server accepts the login, but" + modeText + " " + StalledText + ".";
    case Outcome::StoreRefused:
        return theServer + " accepts the login, but does not let this user store files in " +
               where + ".";
    case Outcome::KeptShort:
        return theServer + " keeps only " + std::to_string(attempt.held) + " of " +
               std::to_string(ProbeSize) +
               " bytes of a stored file: uploads would arrive "
               "incomplete.";
    case Outcome::RenameRefused:
        return theServer + " stores files" + modeText +
               ", but does not let them be renamed. Turn the temporary name off." + Notes(attempt);
    case Outcome::Stopped:
        break;
    }
    return "The test was stopped.";
}

std::string CConnectionTest::Notes(const Attempt& attempt) const {
    std::string notes;
    if (attempt.unverified) {
        notes += " It does not tell the size of a stored file, so uploads cannot be verified.";
    }
    if (attempt.renameRefused && attempt.outcome == Outcome::Works) {
        notes += " It does not let files be renamed: leave the temporary name off.";
    }
    if (attempt.deleteFailed) {
        notes += " The test file could not be deleted from it.";
    }
    return notes;
}
