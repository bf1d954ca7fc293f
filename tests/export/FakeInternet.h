/*
 * Stands in for the network in tests of an export run: sessions, connections and logins succeed in
 * memory, and the test reads the outcome from one shared object. OpenSession makes a session, the
 * session makes connections, and both keep a reference to the FakeInternet they came from, so the
 * records outlive them. The FakeInternet itself must outlive every session and connection made
 * from it. Nothing here locks, so a test that reads the records while another thread stores has to
 * order the two itself.
 */
#pragma once

#include "Internet.h"

#include <functional>
#include <string>
#include <vector>

// An FTP server in memory: it accepts every login and directory and records what is stored.
class FakeInternet : public Internet {
public:
    struct Stored {
        std::string localPath;
        std::string remoteName;
    };

    std::uint32_t GetConnectedState() override { return 0; }
    bool Autodial() override { return true; }
    bool AttemptConnect() override { return true; }
    std::unique_ptr<InternetSession> OpenSession(const std::string&, AbortCheck) override;
    bool AutodialHangup() override { return true; }

    int connections = 0;
    std::vector<Stored> stored;
    // Called at every store, before it is recorded.
    std::function<void()> onPut;
    // Every store fails and records nothing.
    bool storesFail = false;
};

class FakeFtpConnection : public FtpConnection {
public:
    explicit FakeFtpConnection(FakeInternet& internet) : internet(internet) {}
    bool SetCurrentDirectory(const std::string&) override { return true; }
    bool PutFile(const std::string& localPath, const std::string& remoteName) override {
        if (internet.onPut) {
            internet.onPut();
        }
        // Read after the hook has run, so onPut can set storesFail and make this very store fail.
        if (internet.storesFail) {
            return false;
        }
        internet.stored.push_back({localPath, remoteName});
        return true;
    }
    bool RenameFile(const std::string&, const std::string&) override { return true; }
    bool DeleteFile(const std::string&) override { return true; }
    // Every file is held whole.
    RemoteSize GetFileSize(const std::string&, std::uint64_t& size) override {
        // Taken from GetSentSize, so the held size and the sent size agree; both are 0 here.
        size = GetSentSize();
        return RemoteSize::Known;
    }
    std::uint64_t GetSentSize() const override { return 0; }
    std::uint32_t GetLastError() const override { return 0; }
    bool GetLastResponseInfo(std::string&, std::size_t) const override { return false; }

private:
    FakeInternet& internet;
};

class FakeInternetSession : public InternetSession {
public:
    explicit FakeInternetSession(FakeInternet& internet) : internet(internet) {}
    std::unique_ptr<FtpConnection> Connect(const std::string&, const std::string&,
                                           const std::string&, bool, std::string&) override {
        ++internet.connections;
        return std::make_unique<FakeFtpConnection>(internet);
    }

private:
    FakeInternet& internet;
};

// Defined down here because make_unique needs the complete FakeInternetSession.
inline std::unique_ptr<InternetSession> FakeInternet::OpenSession(const std::string&, AbortCheck) {
    return std::make_unique<FakeInternetSession>(*this);
}
