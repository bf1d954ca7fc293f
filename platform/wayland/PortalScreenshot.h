#pragma once

#include <QImage>
#include <chrono>
#include <functional>

// One picture of the screen from the desktop's screenshot portal
// (org.freedesktop.portal.Screenshot, never interactive) on the session bus. The first
// request may make the desktop ask the user, so the answer is awaited for a while; the wait
// asks `stopRequested` every few milliseconds and gives up as soon as it says yes.
class PortalScreenshot {
public:
    enum class Outcome {
        Taken,       // `image` holds the picture
        Refused,     // the desktop or the user said no
        TimedOut,    // no answer within the patience
        Stopped,     // `stopRequested` said yes first
        Unavailable, // no portal, or its picture could not be read
    };
    struct Result {
        Outcome outcome = Outcome::Unavailable;
        QImage image;
    };

    static constexpr std::chrono::milliseconds Patience = std::chrono::seconds(60);

    static Result Take(const std::function<bool()>& stopRequested,
                       std::chrono::milliseconds patience = Patience);
};
