// The FTP layer on arbitrary server replies: a server in this process answers every command of
// one upload with the next reply the fuzzer made. Whatever they say, the upload must end,
// nothing but the status log may show it, and the log shows none of their control bytes.
#include "CurlInternet.h"
#include "FtpUploader.h"
#include "MemoryTextControl.h"
#include "ScriptedFtpServer.h"
#include "StatusLog.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

namespace {

// A file to upload, made once for the whole run and removed when the process ends. Its name
// is kept in a plain array, which is still there when the removal runs at exit.
char localFile[4096];

void RemoveLocalFile() {
    std::remove(localFile);
}

std::string LocalFile() {
    if (!localFile[0]) {
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("vellicor-fuzz-upload-" + std::to_string(getpid())))
                                     .string();
        std::snprintf(localFile, sizeof localFile, "%s", path.c_str());
        std::ofstream(localFile, std::ios::binary) << std::string(3000, 'x');
        std::atexit(RemoveLocalFile);
    }
    return localFile;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::uint8_t useTempFile = input.ConsumeBool() ? 1 : 0;
    std::vector<std::string> replies;
    while (input.remaining_bytes() > 0 && replies.size() < 40) {
        replies.push_back(input.ConsumeRandomLengthString(600));
    }

    // A client waiting for a reply that will not come gives up after the server's patience.
    ScriptedFtpServer server(replies, std::chrono::milliseconds(30));
    if (!server.Started()) {
        return 0;
    }
    CurlInternet internet{CurlTimeouts{std::chrono::seconds(2), std::chrono::seconds(2)}};
    MemoryTextControl control;
    StatusLog statusLog{control};
    CFtpUploader uploader{internet};
    uploader.remotePath = server.Address() + "/pub/www";
    uploader.login = "writer";
    uploader.password = "secret";
    uploader.passiveMode = 1;
    uploader.uploadFiles = {LocalFile(), LocalFile() + "-missing", LocalFile()};
    uploader.Upload(useTempFile, statusLog);
    // Whatever the replies held, the log shows no control byte but its line ends.
    for (const char c : control.GetText()) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\r' && c != '\n') || byte == 0x7F) {
            std::abort();
        }
    }
    return 0;
}
