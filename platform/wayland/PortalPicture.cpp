#include "PortalPicture.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why the picture the portal named must not be used, said after the file's path.
constexpr const char* FileStart = "the desktop's screenshot file ";
constexpr const char* LinkReason = " is a link";
constexpr const char* NotRegularReason = " is not a regular file";
constexpr const char* ForeignReason = " belongs to another user";
constexpr const char* OtherNamesReason = " has more than one name";
constexpr const char* OldReason = " was not written for this request";
constexpr const char* OpenFolderReason = " lies in a folder that others can write";

bool WrittenSince(const struct stat& info, const timespec& since) {
    return info.st_mtim.tv_sec > since.tv_sec ||
           (info.st_mtim.tv_sec == since.tv_sec && info.st_mtim.tv_nsec >= since.tv_nsec);
}

// Nobody but its owner can put a file in the folder or replace one there.
bool FolderClosedToOthers(const QByteArray& file) {
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(file)).absolutePath());
    struct stat info {};
    return stat(folder.constData(), &info) == 0 &&
           ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0);
}

// Why the open picture must not be used; null when it may.
const char* DistrustOf(const struct stat& info, const QByteArray& file, const timespec& requested) {
    if (!S_ISREG(info.st_mode)) {
        return NotRegularReason;
    }
    if (info.st_uid != getuid()) {
        return ForeignReason;
    }
    if (info.st_nlink != 1) {
        return OtherNamesReason;
    }
    if (!WrittenSince(info, requested)) {
        return OldReason;
    }
    return FolderClosedToOthers(file) ? nullptr : OpenFolderReason;
}

// The picture's file opened without following a link, with why it must not be used (null when
// it may); a descriptor below 0 when it could not be opened at all.
struct OpenedPicture {
    int descriptor = -1;
    struct stat info {};
    const char* distrust = nullptr;
};

OpenedPicture Open(const QByteArray& file, const timespec& requested) {
    OpenedPicture opened;
    opened.descriptor = open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (opened.descriptor < 0) {
        opened.distrust = errno == ELOOP ? LinkReason : nullptr;
        return opened;
    }
    opened.distrust = fstat(opened.descriptor, &opened.info) == 0
                          ? DistrustOf(opened.info, file, requested)
                          : NotRegularReason;
    return opened;
}

// Only the file that was opened: its folder is nobody else's, so the name still leads there.
void RemoveOpened(const QByteArray& file, const struct stat& opened) {
    struct stat now {};
    if (lstat(file.constData(), &now) == 0 && now.st_dev == opened.st_dev &&
        now.st_ino == opened.st_ino) {
        unlink(file.constData());
    }
}

} // namespace

timespec PortalPicture::FileClockNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

PortalPicture::Result PortalPicture::Take(const QByteArray& file, const timespec& requested) {
    const OpenedPicture opened = Open(file, requested);
    if (opened.distrust) {
        if (opened.descriptor >= 0) {
            close(opened.descriptor);
        }
        return {Use::Untrusted, {}, FileStart + file.toStdString() + opened.distrust};
    }
    if (opened.descriptor < 0) {
        return {};
    }
    QImage image;
    {
        QFile picture;
        if (picture.open(opened.descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            image.load(&picture, nullptr);
        }
    }
    close(opened.descriptor);
    RemoveOpened(file, opened.info);
    if (image.isNull()) {
        return {};
    }
    return {Use::Read, std::move(image), {}};
}

void PortalPicture::Discard(const QByteArray& file, const timespec& requested) {
    const OpenedPicture opened = Open(file, requested);
    if (opened.descriptor < 0) {
        return;
    }
    close(opened.descriptor);
    if (!opened.distrust) {
        RemoveOpened(file, opened.info);
    }
}
