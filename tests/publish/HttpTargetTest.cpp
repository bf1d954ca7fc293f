// What the targets spoken to over HTTP (WebDAV and object storage) share below their requests,
// against a scripted server on loopback: a stop during a slow store, a server error and a
// connection lost in the middle of a body, and the signature of every object storage request.
#include "CurlInternet.h"
#include "FtpUploader.h"
#include "MemoryTextControl.h"
#include "ScriptedHttpServer.h"
#include "StatusLog.h"
#include "TempFolder.h"
#include "UploadTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The target's kinds over HTTP share what happens below their requests.
const char* const HttpSchemes[] = {"dav+http://", "s3+http://"};

TEST(HttpTargetStop, StopDuringASlowStoreEndsTheRunAtOnce) {
    TempFolder local("vellicor-dav-local-");
    WriteWholeFile(local.path / "screen.gif", std::string(16 << 20, 'p'));
    for (const char* scheme : HttpSchemes) {
        ScriptedHttpServer server(ScriptedHttpServer::Store::Stall);
        // The standard time-outs: without the stop, the store would wait a minute.
        CurlInternet internet;
        MemoryTextControl control;
        StatusLog statusLog{control};
        CFtpUploader uploader{internet};
        std::atomic<bool> stop{false};
        std::atomic<std::chrono::steady_clock::rep> stoppedAt{0};
        uploader.stopRequested = [&] { return stop.load(); };
        std::thread stopper([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!server.storing && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            stoppedAt = std::chrono::steady_clock::now().time_since_epoch().count();
            stop = true;
        });
        uploader.remotePath = scheme + server.Address() + "/www";
        uploader.uploadFiles = {(local.path / "screen.gif").string()};
        EXPECT_FALSE(uploader.Upload(1, statusLog)) << scheme;
        const auto afterStop =
            std::chrono::steady_clock::now() -
            std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(stoppedAt));
        stopper.join();
        // Generous against a busy machine: libcurl looks at the stop about once a second.
        EXPECT_LT(afterStop, std::chrono::seconds(5)) << scheme;
        EXPECT_TRUE(control.GetText().ends_with("ZIDUREZ: Uploading " +
                                                (local.path / "screen.gif").string() + "...\r\n"))
            << control.GetText();
    }
}

TEST(HttpTargetFaults, AServerErrorAndAConnectionLostInTheBodyHaveTheirOwnLines) {
    TempFolder local("vellicor-dav-local-");
    // Larger than the socket buffers of loopback, so that the close finds the body unsent.
    WriteWholeFile(local.path / "screen.gif", std::string(32 << 20, 'p'));
    struct Case {
        ScriptedHttpServer::Store store;
        const char* answer;
        const char* line;
        const char* response;
    };
    const Case cases[] = {
        {ScriptedHttpServer::Store::Answer, "HTTP/1.1 503 Slow Down\r\nContent-Length: 0\r\n\r\n",
         "[1359: An internal error occurred.]", "HTTP/1.1 503 Slow Down\r\n"},
        // Lost while sending or while waiting for the answer: either code of a lost connection.
        {ScriptedHttpServer::Store::CloseMidBody, "", "[1203?]", ""},
    };
    for (const char* scheme : HttpSchemes) {
        for (const Case& c : cases) {
            ScriptedHttpServer server(c.store, c.answer);
            CurlInternet internet{ShortTimeouts};
            MemoryTextControl control;
            StatusLog statusLog{control};
            CFtpUploader uploader{internet};
            uploader.remotePath = scheme + server.Address() + "/www";
            uploader.uploadFiles = {(local.path / "screen.gif").string()};
            EXPECT_TRUE(uploader.Upload(0, statusLog));
            std::string text = control.GetText();
            const std::size_t code = text.find("[1203");
            if (code != std::string::npos && (text[code + 5] == '0' || text[code + 5] == '1')) {
                text[code + 5] = '?';
            }
            EXPECT_TRUE(
                text.ends_with(std::string("ZIDUREZ: Failed to store screen.gif on server. ") +
                               c.line + "\r\n" + Block(c.response)))
                << scheme << control.GetText();
            EXPECT_EQ(uploader.failedFiles, 1U);
        }
    }
}

// An object storage key signs every request, the first included: the secret never travels.
TEST(HttpTargetFaults, ObjectStorageSignsEveryRequestAndSendsNoPassword) {
    ScriptedHttpServer server(ScriptedHttpServer::Store::Answer,
                              "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    TempFolder local("vellicor-dav-local-");
    WriteWholeFile(local.path / "screen.gif", "GIF89a");
    CurlInternet internet{ShortTimeouts};
    MemoryTextControl control;
    StatusLog statusLog{control};
    CFtpUploader uploader{internet};
    uploader.remotePath = "s3+http://" + server.Address() + "/bucket/www?region=eu-west-1";
    uploader.login = "KEYID";
    uploader.password = "the-secret-key";
    uploader.uploadFiles = {(local.path / "screen.gif").string()};
    uploader.Upload(1, statusLog);
    const std::vector<std::string> requests = server.Requests();
    ASSERT_GE(requests.size(), 3U) << control.GetText();
    for (const std::string& request : requests) {
        EXPECT_NE(request.find("Authorization: AWS4-HMAC-SHA256 Credential=KEYID/"),
                  std::string::npos)
            << request;
        // The probe of the connection, whose answer is not judged, knows no region yet.
        const bool probe = &request == &requests.front();
        EXPECT_EQ(request.find("/eu-west-1/s3/aws4_request") != std::string::npos, !probe)
            << request;
        EXPECT_NE(request.find("x-amz-content-sha256: "), std::string::npos) << request;
        EXPECT_EQ(request.find("the-secret-key"), std::string::npos) << request;
        EXPECT_EQ(request.find("Basic"), std::string::npos) << request;
    }
}

// A location of object storage without a bucket is refused before anything is sent.
TEST(HttpTargetFaults, ObjectStorageWithoutABucketStoresNothing) {
    ScriptedHttpServer server(ScriptedHttpServer::Store::Answer,
                              "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    TempFolder local("vellicor-s3-local-");
    WriteWholeFile(local.path / "screen.gif", "GIF89a");
    CurlInternet internet{ShortTimeouts};
    MemoryTextControl control;
    StatusLog statusLog{control};
    CFtpUploader uploader{internet};
    uploader.remotePath = "s3+http://" + server.Address();
    uploader.uploadFiles = {(local.path / "screen.gif").string()};
    EXPECT_TRUE(uploader.Upload(0, statusLog));
    EXPECT_TRUE(control.GetText().ends_with(
        "ZIDUREZ: Failed to store screen.gif on server. [3: The system cannot find the path "
        "specified.]\r\n" +
        Block("")))
        << control.GetText();
    for (const std::string& request : server.Requests()) {
        EXPECT_FALSE(request.starts_with("PUT")) << request;
    }
}

} // namespace
