#pragma once

#include "Internet.h"
#include "SystemErrorTexts.h"

#include <cstdint>
#include <string>

class FtpSteps;
class StatusLog;

// Tries the upload settings of the dialog as an upload would use them, on any publishing
// target: connects, logs in, enters the remote directory, stores a probe of 16 bytes under a
// unique temporary name, checks the size the server holds, renames it and deletes it,
// narrating each step in the status log as the uploader does (where a store replaces a file
// whole, the probe is stored under its final name and not renamed). When the data connection
// fails in the chosen mode, the other mode is tried as well. Only FTP and FTPS have modes.
class CConnectionTest {
public:
    explicit CConnectionTest(Internet& internet);

    // The fields as the dialog holds them; the remote location may end in white space.
    std::string remoteLocation;
    std::string login;
    // Kept only in memory: neither the log nor the summary ever holds it.
    std::string password;
    std::uint8_t passiveMode = 0;
    std::uint8_t useTempFile = 0;
    // True once the test is to end; the step under way is abandoned.
    AbortCheck stopRequested;

    // Runs the test and sets `summary` to one message that says what works and what to
    // change. True when uploads work with the settings as they are.
    bool Run(StatusLog& statusLog, std::string& summary);

private:
    // How one attempt in one mode ended.
    enum class Outcome {
        Works,
        ConnectFailed,
        // An HTTP server tells a refused login only at the first request that needs it.
        LoginRefused,
        DirectoryFailed,
        DataConnectionFailed,
        StalledAfterOpening,
        StoreRefused,
        KeptShort,
        RenameRefused,
        Stopped,
    };
    struct Attempt {
        Outcome outcome = Outcome::Stopped;
        bool unverified = false;
        // Without the temporary name, a refused rename leaves uploads working.
        bool renameRefused = false;
        bool deleteFailed = false;
        std::uint64_t held = 0;
    };

    Attempt Try(std::uint8_t mode, const std::string& probe, StatusLog& statusLog);
    Attempt TryProbe(FtpSteps& steps, FtpConnection& connection, const std::string& probe,
                     StatusLog& statusLog);
    // A failed store whose cause is the data connection of the mode, not the server's refusal
    // to take the file.
    static bool DataConnectionFailed(const FtpConnection& connection);
    static bool StalledAfterOpening(const FtpConnection& connection);
    static bool LoginRefused(const FtpConnection& connection);
    // Stores, renames and deletes go by these names in the remote directory.
    std::string ProbeName(const char* extension) const;
    std::string Summary(std::uint8_t mode, const Attempt& attempt) const;
    std::string Notes(const Attempt& attempt) const;

    Internet& internet;
    SystemErrorTexts errorTexts;
    std::string server;
    std::string directory;
    std::string probeId;
    std::string message;
};
