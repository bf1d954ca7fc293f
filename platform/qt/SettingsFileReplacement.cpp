#include "SettingsFileReplacement.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Another writer's turn takes a moment; a lock held longer belongs to a copy that hangs.
constexpr int LockPatienceMs = 10000;
constexpr const char* NewFileInfix = ".new-";

std::string SystemReason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::string Named(const QString& path, const std::string& reason) {
    return path.toStdString() + ": " + reason;
}

// The file a link at `path` leads to is the one replaced, so that a settings file kept
// elsewhere and linked in stays where it is.
QString ReplacedFile(const QString& path) {
    const QFileInfo file(path);
    if (file.isSymLink()) {
        const QString target = file.canonicalFilePath();
        if (!target.isEmpty()) {
            return target;
        }
    }
    return path;
}

// New files of writers that were killed before their rename; only called with the lock held,
// when no writer is at work.
void RemoveLeftNewFiles(const QString& path) {
    const QFileInfo file(path);
    const QDir folder = file.absoluteDir();
    const QStringList left = folder.entryList({file.fileName() + NewFileInfix + "??????"},
                                              QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : left) {
        QFile::remove(folder.filePath(name));
    }
}

bool WriteAll(int descriptor, const QByteArray& text) {
    const char* data = text.constData();
    qsizetype left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, static_cast<std::size_t>(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Qt's settings take a file of the same size and modification time, to the millisecond, for
// one they have read already: a new file that would look like the old one is dated a
// millisecond later.
void KeepApartFromOld(int descriptor, const struct stat& old) {
    struct stat created {};
    if (fstat(descriptor, &created) != 0 || created.st_size != old.st_size) {
        return;
    }
    const auto milliseconds = [](const timespec& t) {
        return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    };
    if (milliseconds(created.st_mtim) > milliseconds(old.st_mtim)) {
        return;
    }
    timespec times[2] = {{0, UTIME_OMIT}, old.st_mtim};
    times[1].tv_nsec += 1000000;
    if (times[1].tv_nsec >= 1000000000) {
        times[1].tv_nsec -= 1000000000;
        ++times[1].tv_sec;
    }
    futimens(descriptor, times);
}

// A rename is kept across a power cut only once its folder is on the disk; where the folder
// cannot be flushed the file is in place all the same.
void FlushFolder(const QString& folder) {
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (descriptor >= 0) {
        fsync(descriptor);
        ::close(descriptor);
    }
}

bool WriteAndRename(const QString& target, const QByteArray& text, std::string& failure) {
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {};
    const bool hadOld = ::stat(targetName.constData(), &old) == 0;
    QByteArray newName = targetName + NewFileInfix + "XXXXXX";
    const int descriptor = mkostemp(newName.data(), O_CLOEXEC);
    if (descriptor < 0) {
        failure = Named(target, SystemReason(errno));
        return false;
    }
    const mode_t mode = hadOld ? (old.st_mode & 0777) : (S_IRUSR | S_IWUSR);
    int error = 0;
    if (fchmod(descriptor, mode) != 0 || !WriteAll(descriptor, text)) {
        error = errno;
    } else {
        if (hadOld) {
            KeepApartFromOld(descriptor, old);
        }
        if (fsync(descriptor) != 0) {
            error = errno;
        }
    }
    if (::close(descriptor) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(newName.constData(), targetName.constData()) != 0) {
        error = errno;
    }
    if (error != 0) {
        failure = Named(target, SystemReason(error));
        ::unlink(newName.constData());
        return false;
    }
    FlushFolder(QFileInfo(target).absolutePath());
    return true;
}

// Writers take turns through an flock(2) lock on "<path>.lock", which Qt's own lock file also
// takes, so that a killed writer's lock goes with it. The lock file is removed by the writer
// that holds it; one that finds the file it locked removed (or replaced) tries again.
class SettingsFileLock {
public:
    explicit SettingsFileLock(const QString& path)
        : lockName(QFile::encodeName(path + QStringLiteral(".lock"))) {}
    ~SettingsFileLock() {
        if (descriptor >= 0) {
            ::unlink(lockName.constData());
            ::close(descriptor);
        }
    }
    SettingsFileLock(const SettingsFileLock&) = delete;
    SettingsFileLock& operator=(const SettingsFileLock&) = delete;

    // False with `failure` saying why when the lock could not be had in time.
    bool Take(const QString& path, std::string& failure) {
        QDeadlineTimer deadline(LockPatienceMs);
        while (true) {
            descriptor = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (descriptor < 0) {
                failure = Named(path, "its lock file cannot be made: " + SystemReason(errno));
                return false;
            }
            if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 && StillNamed()) {
                return true;
            }
            ::close(descriptor);
            descriptor = -1;
            if (deadline.hasExpired()) {
                failure = Named(path, "another copy of the program is saving it");
                return false;
            }
            QThread::msleep(10);
        }
    }

private:
    bool StillNamed() const {
        struct stat locked {};
        struct stat named {};
        return fstat(descriptor, &locked) == 0 && ::stat(lockName.constData(), &named) == 0 &&
               locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
    }

    QByteArray lockName;
    int descriptor = -1;
};

} // namespace

bool ReplaceSettingsFile(const QString& path, const QByteArray& text, std::string& failure) {
    SettingsFileLock lock(path);
    if (!lock.Take(path, failure)) {
        return false;
    }
    const QString target = ReplacedFile(path);
    RemoveLeftNewFiles(target);
    return WriteAndRename(target, text, failure);
}
