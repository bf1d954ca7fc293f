#include "FakeInternet.h"

namespace {

class FakeConnection : public FtpConnection {
public:
    explicit FakeConnection(FakeInternet& internet) : internet(internet) {}
    ~FakeConnection() override { internet.events.push_back("close"); }

    bool SetCurrentDirectory(const std::string& directory) override {
        internet.events.push_back("cd " + directory);
        return Result(internet.directoryError);
    }
    bool PutFile(const std::string& localPath, const std::string& remoteName) override {
        internet.events.push_back("put " + localPath + " as " + remoteName);
        if (internet.onPut) {
            internet.onPut();
        }
        const auto error = internet.storeErrors.find(remoteName);
        std::uint32_t code = error == internet.storeErrors.end() ? 0 : error->second;
        if (internet.everyStoreError != 0) {
            code = internet.everyStoreError;
        }
        if (code == 0) {
            internet.stored.push_back({localPath, remoteName});
        }
        return Result(code);
    }
    bool RenameFile(const std::string& existingName, const std::string& newName) override {
        internet.events.push_back("rename " + existingName + " to " + newName);
        const auto error = internet.renameErrors.find(newName);
        return Result(error == internet.renameErrors.end() ? 0 : error->second);
    }
    bool DeleteFile(const std::string& name) override {
        internet.events.push_back("delete " + name);
        return Result(internet.deleteError);
    }
    RemoteSize GetFileSize(const std::string& remoteName, std::uint64_t& size) override {
        internet.events.push_back("size " + remoteName);
        if (internet.sizeAnswer == RemoteSize::Failed) {
            lastError = internet.sizeError;
        }
        const auto held = internet.heldSizes.find(remoteName);
        size = held == internet.heldSizes.end() ? internet.sentSize : held->second;
        return internet.sizeAnswer;
    }
    std::uint64_t GetSentSize() const override { return internet.sentSize; }
    std::uint32_t GetLastError() const override { return lastError; }
    bool GetLastResponseInfo(std::string& response, std::size_t maxLength) const override {
        response = internet.lastResponse.substr(0, maxLength);
        return true;
    }

private:
    bool Result(std::uint32_t error) {
        if (error == 0) {
            return true;
        }
        lastError = error;
        return false;
    }

    FakeInternet& internet;
    std::uint32_t lastError = 0;
};

class FakeSession : public InternetSession {
public:
    explicit FakeSession(FakeInternet& internet) : internet(internet) {}
    ~FakeSession() override { internet.events.push_back("end session"); }

    std::unique_ptr<FtpConnection> Connect(const std::string& server, const std::string& login,
                                           const std::string& password, bool passive,
                                           std::string& failureMessage) override {
        internet.events.push_back("connect " + server + " " + login + " " + password +
                                  (passive ? " passive" : " active"));
        ++internet.connections;
        if (!internet.connectFailure.empty()) {
            failureMessage = internet.connectFailure;
            return nullptr;
        }
        return std::make_unique<FakeConnection>(internet);
    }

private:
    FakeInternet& internet;
};

} // namespace

std::uint32_t FakeInternet::GetConnectedState() {
    events.push_back("state");
    return connectedState;
}

bool FakeInternet::Autodial() {
    events.push_back("dial");
    return dialSucceeds;
}

bool FakeInternet::AttemptConnect() {
    events.push_back("attempt");
    return attemptSucceeds;
}

std::unique_ptr<InternetSession> FakeInternet::OpenSession(const std::string& agent,
                                                           AbortCheck /*abortCheck*/) {
    events.push_back("session " + agent);
    return sessionOpens ? std::make_unique<FakeSession>(*this) : nullptr;
}

bool FakeInternet::AutodialHangup() {
    events.push_back("hang up");
    return hangUpSucceeds;
}
