#include "UploadCommand.h"

#include "BenchCommand.h"
#include "ConnectionTest.h"
#include "CurlInternet.h"
#include "FtpUploader.h"
#include "StatusLog.h"
#include "StringTextControl.h"

#include <cstdio>
#include <fstream>
#include <optional>

namespace {

struct UploadSettings {
    std::string remote;
    std::string login;
    std::optional<std::string> passwordFile;
    bool passive = false;
    bool temp = false;
    bool disconnect = false;
    // The connection test in place of an upload.
    bool test = false;
    std::vector<std::string> files;
};

bool ParseUpload(const std::vector<std::string>& words, UploadSettings& settings) {
    bool remoteGiven = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool hasValue = i + 1 < words.size();
        if (word == "--passive") {
            settings.passive = true;
        } else if (word == "--temp") {
            settings.temp = true;
        } else if (word == "--disconnect") {
            settings.disconnect = true;
        } else if (word == "--test") {
            settings.test = true;
        } else if (word == "--remote" && hasValue) {
            settings.remote = words[++i], remoteGiven = true;
        } else if (word == "--login" && hasValue) {
            settings.login = words[++i];
        } else if (word == "--password-file" && hasValue) {
            settings.passwordFile = words[++i];
        } else if (word.starts_with("--")) {
            return false;
        } else {
            settings.files.push_back(word);
        }
    }
    return remoteGiven && !(settings.test && !settings.files.empty());
}

// The first line of the file, without its line end; the password never comes from the
// command line, where every user of the machine could read it.
bool ReadPassword(const std::string& path, std::string& password) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::getline(file, password);
    if (password.ends_with('\r')) {
        password.pop_back();
    }
    return !file.bad();
}

void Print(const StringTextControl& text) {
    std::fwrite(text.GetText().data(), 1, text.GetText().size(), stdout);
}

// The log of the test, then its summary on a line of its own.
int RunConnectionTest(const UploadSettings& settings, const std::string& password) {
    CurlInternet internet;
    CConnectionTest test(internet);
    test.remoteLocation = settings.remote;
    test.login = settings.login;
    test.password = password;
    test.passiveMode = settings.passive ? 1 : 0;
    test.useTempFile = settings.temp ? 1 : 0;
    StringTextControl text;
    StatusLog statusLog(text);
    std::string summary;
    const bool works = test.Run(statusLog, summary);
    Print(text);
    std::printf("%s\n", summary.c_str());
    return works ? BenchSuccess : BenchFailure;
}

} // namespace

int RunUpload(const std::vector<std::string>& words) {
    UploadSettings settings;
    if (!ParseUpload(words, settings)) {
        return BenchUsage;
    }

    std::string password;
    if (settings.passwordFile && !ReadPassword(*settings.passwordFile, password)) {
        std::fprintf(stderr, "vellicor-bench upload: cannot read the password file\n");
        return BenchFailure;
    }
    if (settings.test) {
        return RunConnectionTest(settings, password);
    }

    CurlInternet internet;
    CFtpUploader uploader(internet);
    uploader.password = password;
    uploader.login = settings.login;
    uploader.remotePath = settings.remote;
    uploader.uploadFiles = settings.files;
    uploader.passiveMode = settings.passive ? 1 : 0;
    uploader.disconnectAfterTransfer = settings.disconnect ? 1 : 0;

    StringTextControl text;
    StatusLog statusLog(text);
    const bool reachedEnd = uploader.Upload(settings.temp ? 1 : 0, statusLog);
    Print(text);
    // A file that was not stored fails the command as a connection that failed does.
    return reachedEnd && uploader.failedFiles == 0 ? BenchSuccess : BenchFailure;
}
