#pragma once

#include "Internet.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// An FTP server in memory, played from a script: by default it accepts every login, directory
// and store and holds every file whole; the fields below make it refuse, for what this
// platform never does (dial-up) and for error codes no real server gives. Every call is
// written to `events`, every store that succeeds to `stored`.
class FakeInternet : public Internet {
public:
    struct Stored {
        std::string localPath;
        std::string remoteName;
    };

    std::uint32_t connectedState = 2;
    bool dialSucceeds = true;
    bool attemptSucceeds = true;
    bool sessionOpens = true;
    bool hangUpSucceeds = true;
    // Empty: the connection is made; otherwise its failure message.
    std::string connectFailure;
    // Last error of a refused directory change or store; 0 lets it succeed. Stores are looked
    // up by remote name.
    std::uint32_t directoryError = 0;
    std::map<std::string, std::uint32_t> storeErrors;
    // Not 0: every store fails with this error.
    std::uint32_t everyStoreError = 0;
    std::map<std::string, std::uint32_t> renameErrors;
    std::uint32_t deleteError = 0;
    std::string lastResponse = "250 OK.\r\n";
    // Every store sends this many bytes; the server holds as many unless `heldSizes` names the
    // remote name, or it tells no sizes (`sizeAnswer`).
    std::uint64_t sentSize = 1000;
    std::map<std::string, std::uint64_t> heldSizes;
    RemoteSize sizeAnswer = RemoteSize::Known;
    std::uint32_t sizeError = 0;

    std::vector<std::string> events;
    std::vector<Stored> stored;
    // Connections asked for so far, made or not.
    int connections = 0;
    // Called at every store, before it is answered.
    std::function<void()> onPut;

    std::uint32_t GetConnectedState() override;
    bool Autodial() override;
    bool AttemptConnect() override;
    std::unique_ptr<InternetSession> OpenSession(const std::string& agent,
                                                 AbortCheck abortCheck) override;
    bool AutodialHangup() override;
};
