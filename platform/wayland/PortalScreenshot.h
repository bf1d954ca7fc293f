#pragma once

#include <QImage>
#include <chrono>
#include <functional>
#include <string>

// One picture of the screen from the desktop's screenshot portal
// (org.freedesktop.portal.Screenshot, never interactive) on the session bus. The first
// request may make the desktop ask the user, so the answer is awaited for a while; the wait
// asks `stopRequested` every few milliseconds and gives up as soon as it says yes. Only the
// answer of the portal itself (the bus peer that owns its name) counts, and its picture only
// when no other user can have put it in place or read it back changed: a regular file of this
// user's, with no other name, written after the request, in a folder that nobody else can
// write (or a sticky one). It is read through one descriptor and then removed, and nothing
// else is.
class PortalScreenshot {
public:
    enum class Outcome {
        Taken,       // `image` holds the picture
        Refused,     // the desktop or the user said no
        TimedOut,    // no answer within the patience
        Stopped,     // `stopRequested` said yes first
        Unavailable, // no portal, or its picture could not be read
        Untrusted,   // the picture's file is not used: `reason` says why
    };
    struct Result {
        Outcome outcome = Outcome::Unavailable;
        QImage image;
        // For Untrusted: "the desktop's screenshot file <path> belongs to another user", ...
        std::string reason;
    };

    static constexpr std::chrono::milliseconds Patience = std::chrono::seconds(60);

    static Result Take(const std::function<bool()>& stopRequested,
                       std::chrono::milliseconds patience = Patience);
};
