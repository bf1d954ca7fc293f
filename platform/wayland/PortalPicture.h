#pragma once

#include <QByteArray>
#include <QImage>
#include <ctime>
#include <string>

// The picture file the screenshot portal named in its answer, used only when no other user can
// have put it in place or read it back changed: a regular file of this user's, with no other
// name, written after the request, in a folder that nobody else can write (or a sticky one).
// Such a file is read through one descriptor and then removed; any other file is left as it
// is, and nothing else is ever removed.
class PortalPicture {
public:
    enum class Use {
        Read,       // `image` holds the picture, and the file is gone
        Unreadable, // a file of ours that held no picture; removed all the same
        Untrusted,  // left as it is: `reason` says why
    };
    struct Result {
        Use use = Use::Unreadable;
        QImage image;
        // For Untrusted: "the desktop's screenshot file <path> belongs to another user", ...
        std::string reason;
    };

    // The kernel stamps files with its coarse clock: a file written after the moment this
    // returns never carries an earlier time.
    static timespec FileClockNow();

    // Reads and removes `file`, which the portal wrote for the request sent at `requested`.
    static Result Take(const QByteArray& file, const timespec& requested);
    // Removes `file` under the same rules without reading it: the picture of an answer that
    // came too late to be used.
    static void Discard(const QByteArray& file, const timespec& requested);
};
