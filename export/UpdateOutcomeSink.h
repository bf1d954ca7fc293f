#pragma once

#include <cstdint>
#include <string_view>

// Where the export routine tells how each update ended. Called on the worker thread, once per
// update that ran to its end (an update cut short by a stop tells nothing); `time` is the
// moment it ended, in seconds since the epoch.
class UpdateOutcomeSink {
public:
    virtual ~UpdateOutcomeSink() = default;

    // Every step of the update worked: its files were written and stored (or it had none).
    virtual void UpdateSucceeded(std::int64_t time) = 0;
    // A conversion step or the transfer failed, or the capture was not read.
    virtual void UpdateFailed(std::int64_t time) = 0;
    // The own capture waits for the user to answer a question of the desktop's, `question`
    // telling which (one sentence); called once per request that waits.
    virtual void CaptureAwaitsUser(std::string_view question) { static_cast<void>(question); }
};
