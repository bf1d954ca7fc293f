#include "HeadlessTranscript.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* LeftOutLine =
    "(%zu lines of the status log were left out here: the output was not read in time. The "
    "status log file has them.)\n";

} // namespace

// Shared with the writing thread, which may outlive the transcript when the output blocks
// for good: the process then ends without waiting for it.
struct HeadlessTranscript::Output {
    explicit Output(int descriptor) : descriptor(descriptor) {}

    void Queue(std::string added) {
        std::erase(added, '\r');
        const std::lock_guard lock(mutex);
        if (closed || finishing) {
            return;
        }
        if (queued.size() + added.size() > MaxQueued) {
            leftOut += static_cast<std::size_t>(std::count(added.begin(), added.end(), '\n'));
            return;
        }
        queued += LeftOutNote() + added;
        wake.notify_all();
    }

    // The line that counts the lines left out since the last one; empty when there were none.
    std::string LeftOutNote() {
        if (leftOut == 0) {
            return {};
        }
        char note[200];
        std::snprintf(note, sizeof note, LeftOutLine, leftOut);
        leftOut = 0;
        return note;
    }

    void WriteUntilFinished() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return !queued.empty() || finishing; });
            if (queued.empty()) {
                // The end of the run tells of the last lines left out too.
                queued = LeftOutNote();
            }
            if (queued.empty()) {
                break;
            }
            const std::string batch = std::move(queued);
            queued.clear();
            lock.unlock();
            const bool written = WriteAll(batch);
            lock.lock();
            if (!written) {
                closed = true;
                queued.clear();
                break;
            }
        }
        done = true;
        wake.notify_all();
    }

    bool WriteAll(const std::string& batch) const {
        for (std::size_t at = 0; at < batch.size();) {
            const ssize_t written = write(descriptor, batch.data() + at, batch.size() - at);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return false;
            }
            at += static_cast<std::size_t>(written);
        }
        return true;
    }

    bool Finish(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        finishing = true;
        wake.notify_all();
        return wake.wait_for(lock, limit, [this] { return done; }) && !closed;
    }

    const int descriptor;
    std::mutex mutex;
    std::condition_variable wake;
    std::string queued;
    std::size_t leftOut = 0; // lines that found the queue full since the last written
    bool closed = false;     // the output failed: nothing more is written
    bool finishing = false;
    bool done = false; // the writing thread has ended
};

HeadlessTranscript::HeadlessTranscript(int descriptor)
    : output(std::make_shared<Output>(descriptor)) {
    sigset_t all;
    sigset_t kept;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &kept);
    std::thread([output = output] { output->WriteUntilFinished(); }).detach();
    pthread_sigmask(SIG_SETMASK, &kept, nullptr);
}

HeadlessTranscript::~HeadlessTranscript() {
    Finish(std::chrono::milliseconds(0));
}

bool HeadlessTranscript::Finish(std::chrono::milliseconds limit) {
    return output->Finish(limit);
}

void HeadlessTranscript::SetText(const std::string& newText) {
    text.SetText(newText);
    output->Queue(newText);
}

void HeadlessTranscript::AppendText(const std::string& added) {
    text.AppendText(added);
    output->Queue(added);
}
