#include "HeadlessTranscript.h"

#include "StatusLog.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

struct Pipe {
    Pipe() { EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0); }
    ~Pipe() {
        for (const int end : ends) {
            if (end >= 0) {
                close(end);
            }
        }
    }
    void Close(int end) {
        close(ends[end]);
        ends[end] = -1;
    }
    // Until the write end is closed.
    std::string ReadAll() {
        std::string text;
        char buffer[65536];
        for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }
    int ends[2] = {-1, -1};
};

// An output that is not read costs the writer nothing: what finds the queue full is left out
// and counted, and the transcript says so when it goes on, or at its end.
TEST(HeadlessTranscript, TextsThatFindTheQueueFullAreCountedInALine) {
    Pipe output;
    constexpr std::size_t Lines = 30000; // of 100 bytes: three times what is queued at most
    const std::string line = std::string(97, 'x') + "\r\n";
    std::string all;
    {
        HeadlessTranscript transcript(output.ends[1]);
        StatusLog log(transcript);
        for (std::size_t i = 0; i < Lines; ++i) {
            log.AppendPlain(line);
        }
        std::string read;
        std::thread reader([&] { read = output.ReadAll(); });
        log.AppendPlain("after\r\n");
        EXPECT_TRUE(transcript.Finish(20s));
        EXPECT_EQ(transcript.GetLineCount(), StatusLog::HeldLines + 1);
        // The descriptor is the transcript's to write until it has finished.
        output.Close(1);
        reader.join();
        all = read;
    }
    // Every line is either written or counted in a note that takes its place, the last one
    // too (at the end, when it was left out).
    std::size_t written = 0;
    std::size_t leftOut = 0;
    std::size_t notes = 0;
    std::string last;
    for (std::size_t begin = 0, end; (end = all.find('\n', begin)) != std::string::npos;
         begin = end + 1) {
        last = all.substr(begin, end - begin);
        if (last.starts_with("(")) {
            leftOut += std::stoul(last.substr(1));
            ++notes;
        } else {
            ++written;
        }
    }
    EXPECT_GT(notes, 0u);
    EXPECT_EQ(written + leftOut, Lines + 1);
    EXPECT_TRUE(last == "after" || last.starts_with("(")) << last;
    EXPECT_EQ(all.find('\r'), std::string::npos);
}

TEST(HeadlessTranscript, ClosedOutputEndsOnlyTheTranscript) {
    // As the headless run has it.
    std::signal(SIGPIPE, SIG_IGN);
    Pipe output;
    output.Close(0);
    HeadlessTranscript transcript(output.ends[1]);
    StatusLog log(transcript);
    for (int i = 0; i < 2000; ++i) {
        log.Append("line " + std::to_string(i) + "\r\n");
    }
    EXPECT_FALSE(transcript.Finish(20s));
    EXPECT_EQ(transcript.GetLine(StatusLog::LineLimit - 1, 100), "line 1999");
}

} // namespace
