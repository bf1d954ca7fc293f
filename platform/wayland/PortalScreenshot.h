#pragma once

#include "SessionDesktop.h"

#include <QImage>
#include <chrono>
#include <string>
#include <string_view>

// The status log lines of the screenshot portal.
// Said once while a request waits: the desktop is asking the user (GNOME's first capture).
inline constexpr std::string_view WaitingForPermissionLine =
    "Waiting for the desktop's permission to take screenshots: answer its question on the "
    "screen.\r\n";
inline constexpr std::string_view QuestionStillOpenLine =
    "The desktop's question whether Vellicor may take screenshots is still on the screen; the "
    "next capture asks again once it is answered.\r\n";
inline constexpr std::string_view PortalUnansweredLine =
    "The desktop did not answer the request for a screen capture within 60 seconds; the next "
    "capture asks again.\r\n";
// GNOME keeps a Deny in the portal's permission store, where this command replaces it.
inline constexpr std::string_view PortalDeniedLine =
    "The desktop refused the screen capture because screenshots were denied when it asked; to "
    "allow them again, run gdbus call --session --dest "
    "org.freedesktop.impl.portal.PermissionStore --object-path "
    "/org/freedesktop/impl/portal/PermissionStore --method "
    "org.freedesktop.impl.portal.PermissionStore.SetPermission screenshot true screenshot \"''\" "
    "\"['yes']\" in a terminal.\r\n";
inline constexpr std::string_view PortalCancelledLine =
    "The desktop cancelled the screen capture; the next capture asks again.\r\n";
inline constexpr std::string_view PortalFailedLine =
    "The desktop's screenshot portal failed to take the screen capture; the next capture asks "
    "again.\r\n";
inline constexpr std::string_view PortalUnreadableLine =
    "The desktop's screenshot portal gave no picture that could be read.\r\n";
inline constexpr std::string_view PortalMissingLine =
    "The desktop offers no screen capture: no screenshot portal answers on the session bus.\r\n";
// KDE's portal cancels when the folder it saves its pictures in is missing.
std::string PicturesFolderMissingLine(std::string_view folder);

// One picture of the screen from the desktop's screenshot portal
// (org.freedesktop.portal.Screenshot, never interactive) on the session bus. The first
// request may make the desktop ask the user: after QuestionNotice the run is told so, and the
// answer is awaited for a while; the wait asks the run's stop every few milliseconds and gives
// up as soon as it says yes. One request is out at a time: one the portal has not answered is
// kept, and no new one is sent while a backend of the portal still holds it (its question on
// the screen). The picture is read and removed as PortalPicture says.
class PortalScreenshot {
public:
    enum class Outcome {
        Taken,       // `image` holds the picture
        Refused,     // the portal answered without a picture: cancelled, denied or failed
        TimedOut,    // no answer within the patience, or an earlier request still unanswered
        Stopped,     // the run's stop came first
        Unavailable, // no portal, or its picture could not be read
        Untrusted,   // the picture's file is not used: `reason` says why
    };
    struct Result {
        Outcome outcome = Outcome::Unavailable;
        QImage image;
        // For Untrusted: "the desktop's screenshot file <path> belongs to another user", ...
        std::string reason;
        // For every outcome but Taken and Stopped: the status log line that says why.
        std::string line;
    };

    static constexpr std::chrono::milliseconds Patience = std::chrono::seconds(60);
    static constexpr std::chrono::milliseconds QuestionNotice = std::chrono::seconds(2);

    // `run.notice` hears WaitingForPermissionLine; `run.report` is left to the caller.
    static Result Take(const DesktopRun& run, std::chrono::milliseconds patience = Patience);
};
