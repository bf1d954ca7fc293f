// The portal's picture and answer as the program trusts them: fake portals on the test
// desktop's bus that name files of every doubtful kind or answer from another peer, and the
// real portal writing into a /tmp/out.png that another user planted.
#include "ExportJob.h"
#include "MemoryTextControl.h"
#include "OwnCapture.h"
#include "WaylandDesktop.h"
#include "WaylandTestSupport.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs the program's screen copy against a portal on the session bus and checks what the copy
// returns, what it leaves in the job and the status log, and which files are still on disk. In the
// fixture tests the copy runs on a worker thread, its request arrives at PicturePortal::Screenshot
// on the test thread, and that slot makes the file and sends the signal naming it. The last test
// registers no portal of its own and relies on the one the desktop provides.
const QString PortalName = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A portal whose every answer names the file `makePicture` makes at the request, sent from
// `answerFrom`: the portal's own connection, or another peer's while the portal keeps silent.
class PicturePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")

public:
    // Called inside Screenshot after the reply has gone out, so a file it writes is newer than the
    // request. It must be set before a request comes, since calling an empty std::function throws.
    std::function<QString()> makePicture;
    QDBusConnection* answerFrom = nullptr;

public slots:
    QDBusObjectPath Screenshot(const QString&, const QVariantMap& options) {
        // Portal clients work out the request path in advance from their unique bus name, without
        // its colon and with dots made underscores: ":1.42" with token "t1" gives
        // ".../request/1_42/t1".
        QString sender = message().service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        // Qt would send the return value only after the slot ends, thus behind the signal below.
        // With the delayed reply the request path goes out first, by hand, and no second reply
        // follows.
        setDelayedReply(true);
        connection().send(message().createReply(QVariant::fromValue(QDBusObjectPath(path))));
        QDBusMessage response = QDBusMessage::createSignal(
            path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        // Response code 0 means success, and the portal interface wants it unsigned, hence 0u.
        response << 0u
                 << QVariantMap{
                        {QStringLiteral("uri"), QUrl::fromLocalFile(makePicture()).toString()}};
        (answerFrom ? *answerFrom : connection()).send(response);
        return QDBusObjectPath(path);
    }
};

QString WritePicture(const QString& path) {
    QImage picture(32, 16, QImage::Format_RGB32);
    picture.fill(0x336699);
    return picture.save(path, "PNG") ? path : QString();
}

// One screen copy on a worker thread, as the export routine makes it, while this thread serves
// the bus; false when it did not end in time.
bool CopyScreen(ExportJob& job, std::chrono::milliseconds patience, bool& copied) {
    // The test thread polls this flag instead of joining at once: the fake portal's slot runs on
    // the test thread, and a blocked thread would leave the request unanswered.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        ScreenBitmap copy;
        const DesktopRun run = DesktopRunOf(job);
        copied = WaylandDesktop::Open(&run, {}, patience)->CopyScreen(copy);
        done = true;
    });
    const bool ended = WaitUntil([&] { return done.load(); }, std::chrono::seconds(90));
    ended ? worker.join() : worker.detach();
    return ended;
}

class FakePortalPicture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(forger.isConnected());
        job.statusLog = &log;
        job.routineState = RoutineRunning;
        // The object goes on the bus before the name, so a caller that finds the name finds
        // Screenshot behind it. Claiming the name fails when another portal owns it, which ends
        // the test here.
        ASSERT_TRUE(bus.registerObject(PortalPath, &portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(PortalName));
    }

    void TearDown() override {
        bus.unregisterService(PortalName);
        bus.unregisterObject(PortalPath);
        // connectToBus hands back an existing connection of the same name; dropping both lets the
        // next test's fixture start with new ones.
        QDBusConnection::disconnectFromBus(bus.name());
        QDBusConnection::disconnectFromBus(forger.name());
    }

    // The status log after one copy, less the waiting line it began with.
    std::string Copy(bool& copied, std::chrono::milliseconds patience = std::chrono::seconds(20)) {
        EXPECT_TRUE(CopyScreen(job, patience, copied)) << "no hang";
        std::string text = log.GetText();
        // New lines stand in front of the waiting line, so cutting its length off the end leaves
        // just what the copy wrote. An untouched log gives an empty text.
        return text.substr(0, text.size() - std::string(WaitingLine).size());
    }

    QString File(const QString& name) const { return folder.filePath(name); }

    QTemporaryDir folder;
    MemoryTextControl log{std::string(WaitingLine)};
    ExportJob job;
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
    QDBusConnection forger =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("forger"));
    PicturePortal portal;
};

} // namespace

TEST_F(FakePortalPicture, TrustedPictureIsTakenAndOnlyItsFileRemoved) {
    portal.makePicture = [&] { return WritePicture(File(QStringLiteral("shot.png"))); };
    // Starts as the opposite of the expected result, here and in the tests below, so an unwritten
    // flag fails the test.
    bool copied = false;
    EXPECT_EQ(Copy(copied), "");
    EXPECT_TRUE(copied);
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("shot.png"))));
    EXPECT_TRUE(QFile::exists(folder.path())) << "the folder is left";
}

TEST_F(FakePortalPicture, DoubtfulFilesAreNeitherUsedNorRemoved) {
    struct Case {
        const char* reason;
        std::function<QString(const QString& folder)> make;
    };
    const Case cases[] = {
        {" is a link",
         [](const QString& folder) {
             WritePicture(folder + QStringLiteral("/real.png"));
             // The target is a real picture in the same folder, so the link itself is the ground
             // for refusal.
             symlink("real.png", (folder + QStringLiteral("/shot.png")).toLocal8Bit());
             return folder + QStringLiteral("/shot.png");
         }},
        {" has more than one name",
         [](const QString& folder) {
             WritePicture(folder + QStringLiteral("/shot.png"));
             // A hard link: both names lead to one inode, whose link count becomes 2.
             link((folder + QStringLiteral("/shot.png")).toLocal8Bit(),
                  (folder + QStringLiteral("/second.png")).toLocal8Bit());
             return folder + QStringLiteral("/shot.png");
         }},
        {" was not written for this request",
         [](const QString& folder) {
             const QString path = WritePicture(folder + QStringLiteral("/shot.png"));
             const timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
             utimensat(AT_FDCWD, path.toLocal8Bit(), hourAgo, 0);
             return path;
         }},
        {" lies in a folder that others can write",
         [](const QString& folder) {
             mkdir((folder + QStringLiteral("/open")).toLocal8Bit(), 0777);
             // mkdir's mode is cut by the umask, 0777 to 0755 under 022; chmod sets the bits in
             // full.
             chmod((folder + QStringLiteral("/open")).toLocal8Bit(), 0777);
             return WritePicture(folder + QStringLiteral("/open/shot.png"));
         }},
        {" is not a regular file",
         [](const QString& folder) {
             // Opening a FIFO to read blocks until a writer comes, so a copy that simply opened
             // this name would hang and fail in Copy.
             mkfifo((folder + QStringLiteral("/shot.png")).toLocal8Bit(), 0600);
             return folder + QStringLiteral("/shot.png");
         }},
    };
    for (const Case& test : cases) {
        // A folder for each case, since several makers use the name shot.png. It lasts until the
        // end of the round, after the lstat below.
        QTemporaryDir caseFolder(File(QStringLiteral("case-XXXXXX")));
        QString named;
        portal.makePicture = [&] { return named = test.make(caseFolder.path()); };
        // One job serves all rounds, so an earlier round's reason must not stand in for this
        // one's.
        job.screenCopyFailure.clear();
        bool copied = true;
        EXPECT_EQ(Copy(copied), "") << "the own capture writes the line";
        EXPECT_EQ(ScreenCaptureFailedLine(job.screenCopyFailure),
                  "Screen capture failed: the desktop's screenshot file " + named.toStdString() +
                      test.reason + ".\r\n");
        EXPECT_FALSE(copied) << test.reason;
        struct stat info {};
        // lstat looks at the name itself; stat would follow the link of the first case.
        EXPECT_EQ(lstat(named.toLocal8Bit(), &info), 0) << test.reason << ": left in place";
    }
}

TEST_F(FakePortalPicture, AnswerFromAnotherPeerIsIgnored) {
    // The method reply still comes from the portal's connection; just the Response signal, with
    // the right path and contents, has another sender.
    portal.answerFrom = &forger;
    portal.makePicture = [&] { return WritePicture(File(QStringLiteral("forged.png"))); };
    bool copied = true;
    EXPECT_EQ(Copy(copied, std::chrono::seconds(1)), "");
    EXPECT_EQ(ScreenCaptureFailedLine(job.screenCopyFailure),
              "Screen capture failed: the desktop did not answer the request for a screen capture "
              "within 60 seconds; the next capture asks again.\r\n");
    EXPECT_FALSE(copied);
    EXPECT_TRUE(QFile::exists(File(QStringLiteral("forged.png"))));
}

// In a desktop with a file of another user's planted in its /tmp.
class ForeignFakePicture : public FakePortalPicture {};

TEST_F(ForeignFakePicture, AnotherUsersFileIsNeitherUsedNorRemoved) {
    const QString planted = QStringLiteral("/tmp/foreign.png");
    struct stat before {};
    ASSERT_EQ(stat(planted.toLocal8Bit(), &before), 0) << "the session plants the file";
    ASSERT_NE(before.st_uid, getuid());
    portal.makePicture = [&] { return planted; };
    bool copied = true;
    EXPECT_EQ(Copy(copied), "");
    EXPECT_FALSE(copied);
    EXPECT_EQ(ScreenCaptureFailedLine(job.screenCopyFailure),
              "Screen capture failed: the desktop's screenshot file /tmp/foreign.png belongs to "
              "another user.\r\n");
    struct stat after {};
    ASSERT_EQ(stat(planted.toLocal8Bit(), &after), 0) << "left in place";
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// On the real portal, in a desktop whose /tmp/out.png another user made writable for all
// before the portal's first picture.
TEST(PortalForeignFile, PlantedOutPngIsRefusedAndLeftAsItIs) {
    const std::string planted = "/tmp/out.png";
    struct stat before {};
    ASSERT_EQ(stat(planted.c_str(), &before), 0) << "the session plants the file";
    ASSERT_NE(before.st_uid, geteuid());
    MemoryTextControl log{std::string(WaitingLine)};
    ExportJob job;
    job.statusLog = &log;
    job.routineState = RoutineRunning;

    bool copied = true;
    ASSERT_TRUE(CopyScreen(job, std::chrono::seconds(60), copied));

    EXPECT_FALSE(copied) << "nothing to publish";
    struct stat after {};
    ASSERT_EQ(stat(planted.c_str(), &after), 0) << "the other user's file is not removed";
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // An empty file means that nothing was written into it, and the portal's answer may then be
    // another one, so the exact reason is checked just for a file with contents.
    if (after.st_size > 0) { // the portal wrote into it, as where the kernel lets it
        EXPECT_EQ(ScreenCaptureFailedLine(job.screenCopyFailure),
                  "Screen capture failed: the desktop's screenshot file /tmp/out.png belongs to "
                  "another user.\r\n");
    }
}

#include "PortalPictureTest.moc"
