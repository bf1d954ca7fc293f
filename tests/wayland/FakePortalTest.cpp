// The own capture against screenshot portals that say no, ask the user or never answer, served
// by this test on the session bus of its desktop (started without the real portal): the
// portal's front end, a backend that holds a request while its question is on the screen, and
// the permission store that keeps the user's earlier answer.
#include "ExportJob.h"
#include "MemoryTextControl.h"
#include "OwnCapture.h"
#include "PortalScreenshot.h"
#include "ScopedEnvironment.h"
#include "WaylandDesktop.h"
#include "WaylandTestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

const QString PortalName = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString BackendName = QStringLiteral("org.freedesktop.impl.portal.desktop.fake");
const QString StoreName = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
const QString StorePath = QStringLiteral("/org/freedesktop/impl/portal/PermissionStore");

// The request object a portal or its backend exports while it works on a request.
class FrontRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public slots:
    void Close() {}
};
class BackendRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.Request")
public slots:
    void Close() {}
};

// org.freedesktop.portal.Screenshot as the desktop's portal offers it: every call gets its
// request object and then, when `answer` is set, that answer at once; otherwise none until
// the test sends one. With `asks`, its backend holds the request as if its question were on
// the screen, until the test lets go.
class FakeScreenshotPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")

public:
    struct Answer {
        unsigned code = 0;
        QVariantMap results;
    };

    FakeScreenshotPortal(QDBusConnection& bus, QDBusConnection& backend)
        : bus(bus), backend(backend) {}

    std::optional<Answer> answer;
    bool asks = false;
    std::atomic<int> requests{0};
    QString lastPath;
    QString lastSender;

    void Send(const QString& path, const Answer& sent) {
        QDBusMessage response = QDBusMessage::createSignal(
            path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << sent.code << sent.results;
        bus.send(response);
        bus.unregisterObject(path);
    }
    void LetGo() { backend.unregisterObject(lastPath); }
    // Returns once the last asker has had everything sent to it so far: the bus keeps the
    // order of one sender's messages, and the asker answers a ping only after them.
    void Flush() {
        bus.call(QDBusMessage::createMethodCall(lastSender, QStringLiteral("/"),
                                                QStringLiteral("org.freedesktop.DBus.Peer"),
                                                QStringLiteral("Ping")));
    }

public slots:
    QDBusObjectPath Screenshot(const QString&, const QVariantMap& options) {
        ++requests;
        lastSender = message().service();
        QString sender = lastSender.mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        lastPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                       .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        bus.registerObject(lastPath, &front, QDBusConnection::ExportAllSlots);
        if (asks) {
            backend.registerObject(lastPath, &held, QDBusConnection::ExportAllSlots);
        }
        if (answer) {
            setDelayedReply(true);
            bus.send(message().createReply(QVariant::fromValue(QDBusObjectPath(lastPath))));
            Send(lastPath, *answer);
        }
        return QDBusObjectPath(lastPath);
    }

private:
    QDBusConnection& bus;
    QDBusConnection& backend;
    FrontRequest front;
    BackendRequest held;
};

// The portal's permission store with one entry for screenshots, or none.
class FakePermissionStore : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.PermissionStore")

public:
    std::optional<QString> screenshots; // what programs outside a sandbox were told

public slots:
    QMap<QString, QStringList> Lookup(const QString& table, const QString& id, QDBusVariant& data) {
        data = QDBusVariant(QVariant::fromValue(QByteArray()));
        if (!screenshots || table != QLatin1String("screenshot") ||
            id != QLatin1String("screenshot")) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("No entry for screenshot"));
            return {};
        }
        return {{QString(), QStringList{*screenshots}}};
    }
};

QDBusConnection Connection(const QString& name) {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

// What the portal said to one run: its notices and its result.
struct Heard {
    std::vector<std::string> notices;
    PortalScreenshot::Result result;
};

class FakePortalFixture : public ::testing::Test {
protected:
    void SetUp() override {
        qDBusRegisterMetaType<QMap<QString, QStringList>>();
        ASSERT_TRUE(bus.isConnected() && backend.isConnected() && store.isConnected());
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(bus.registerObject(PortalPath, &portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(PortalName));
        ASSERT_TRUE(backend.registerService(BackendName));
        ASSERT_TRUE(store.registerObject(StorePath, &permissions, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(store.registerService(StoreName));
    }

    void TearDown() override {
        // No question of this test's stays on the screen for the next one.
        portal.LetGo();
        QDBusConnection::disconnectFromBus(bus.name());
        QDBusConnection::disconnectFromBus(backend.name());
        QDBusConnection::disconnectFromBus(store.name());
    }

    // The requests `takes` makes on one worker thread, as the export routine makes them, while
    // this thread serves the bus; `between` runs here after every one but the last.
    std::vector<Heard> Take(int takes, std::chrono::milliseconds patience,
                            const std::function<void()>& between = {}) {
        std::vector<Heard> heard(static_cast<std::size_t>(takes));
        std::atomic<int> done{0};
        std::atomic<int> released{0};
        std::thread worker([&] {
            for (int take = 0; take < takes; ++take) {
                Heard& now = heard[static_cast<std::size_t>(take)];
                DesktopRun run{
                    {}, {}, [&now](std::string_view line) { now.notices.emplace_back(line); }};
                now.result = PortalScreenshot::Take(run, patience);
                ++done;
                while (released.load() <= take) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
        });
        for (int take = 0; take < takes; ++take) {
            const bool ended =
                WaitUntil([&] { return done.load() > take; }, std::chrono::seconds(60) + patience);
            EXPECT_TRUE(ended) << "no hang";
            if (!ended) {
                worker.detach();
                return heard;
            }
            if (between && take + 1 < takes) {
                between();
            }
            ++released;
        }
        worker.join();
        return heard;
    }

    QString PicturesFolder() const { return home.filePath(QStringLiteral("Pictures")); }

    QTemporaryDir home;
    ScopedEnvironment homeVariable{"HOME", home.path().toLocal8Bit().constData()};
    ScopedEnvironment configVariable{"XDG_CONFIG_HOME",
                                     (home.path() + QStringLiteral("/.config")).toLocal8Bit()};
    QDBusConnection bus = Connection(QStringLiteral("fake-portal"));
    QDBusConnection backend = Connection(QStringLiteral("fake-backend"));
    QDBusConnection store = Connection(QStringLiteral("fake-store"));
    FakeScreenshotPortal portal{bus, backend};
    FakePermissionStore permissions;
};

} // namespace

// What each answer of the portal's makes the status log say: GNOME's Deny (2, kept in the
// store) how to allow it again, KDE's cancel (1) for want of its pictures folder which one is
// missing, and none of them the privacy settings. An answer at once is no question.
TEST_F(FakePortalFixture, EveryAnswerHasItsOwnLine) {
    struct Case {
        const char* what;
        unsigned code;
        std::optional<QString> stored;
        bool picturesFolder;
        std::string line;
    };
    const std::string missing = PicturesFolderMissingLine(PicturesFolder().toStdString());
    const Case cases[] = {
        {"cancelled", 1, {}, true, std::string(PortalCancelledLine)},
        {"cancelled, no pictures folder", 1, {}, false, missing},
        {"denied when asked", 2, QStringLiteral("no"), true, std::string(PortalDeniedLine)},
        {"failed", 2, {}, true, std::string(PortalFailedLine)},
        {"failed though allowed", 2, QStringLiteral("yes"), true, std::string(PortalFailedLine)},
        {"other failure", 3, QStringLiteral("no"), true, std::string(PortalFailedLine)},
        {"success without a picture", 0, {}, true, std::string(PortalUnreadableLine)},
    };
    for (const Case& c : cases) {
        portal.answer = FakeScreenshotPortal::Answer{c.code, {}};
        permissions.screenshots = c.stored;
        QDir(PicturesFolder()).removeRecursively();
        if (c.picturesFolder) {
            QDir().mkpath(PicturesFolder());
        }
        const Heard heard = Take(1, std::chrono::seconds(20)).front();
        EXPECT_EQ(heard.result.line, c.line) << c.what;
        EXPECT_NE(heard.result.outcome, PortalScreenshot::Outcome::Taken) << c.what;
        EXPECT_TRUE(heard.notices.empty()) << c.what;
    }
    EXPECT_EQ(portal.requests.load(), static_cast<int>(std::size(cases)));
    EXPECT_EQ(std::string(PortalDeniedLine).find("privacy"), std::string::npos);
}

// GNOME's first capture: its question stays on the screen after the portal gave up on it, and
// every request meanwhile would fail. The run hears once that the desktop waits, no second
// request goes out while the question is there, and the next capture after it went asks again.
TEST_F(FakePortalFixture, UnansweredQuestionIsNoticedOnceAndNotAskedAgainWhileOnTheScreen) {
    portal.asks = true;
    const std::vector<Heard> heard = Take(3, std::chrono::seconds(3), [&, step = 0]() mutable {
        if (++step == 2) {
            portal.LetGo();
        }
    });
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].notices, std::vector<std::string>{std::string(WaitingForPermissionLine)});
    EXPECT_EQ(heard[0].result.outcome, PortalScreenshot::Outcome::TimedOut);
    EXPECT_EQ(heard[0].result.line, QuestionStillOpenLine);
    EXPECT_TRUE(heard[1].notices.empty()) << "nothing new was asked";
    EXPECT_EQ(heard[1].result.line, QuestionStillOpenLine);
    EXPECT_EQ(heard[2].notices.size(), 1u) << "asked again once the question went";
    EXPECT_EQ(portal.requests.load(), 2);
}

// A question answered after the run stopped waiting: its picture is removed unread at the next
// capture, which asks anew.
TEST_F(FakePortalFixture, LateAnswersPictureIsRemovedAndTheNextCaptureAsksAgain) {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(0x336699);
    const QString late = home.filePath(QStringLiteral("late.png"));
    const std::vector<Heard> heard = Take(2, std::chrono::seconds(1), [&] {
        ASSERT_TRUE(picture.save(late, "PNG"));
        portal.Send(portal.lastPath,
                    {0, {{QStringLiteral("uri"), QUrl::fromLocalFile(late).toString()}}});
        portal.Flush();
        portal.answer = FakeScreenshotPortal::Answer{1, {}};
    });
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].result.line, PortalUnansweredLine);
    EXPECT_EQ(portal.requests.load(), 2);
    EXPECT_FALSE(QFile::exists(late));
}

// Through the Wayland desktop and the run's status log.
namespace {

enum class PortalBehaviour { NeverAnswers, Missing };

class FakePortalTest : public ::testing::TestWithParam<PortalBehaviour> {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.isConnected());
        job.statusLog = &log;
        job.routineState = RoutineRunning;
        if (GetParam() == PortalBehaviour::Missing) {
            return;
        }
        ASSERT_TRUE(bus.registerObject(PortalPath, &portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(PortalName));
    }

    void TearDown() override {
        bus.unregisterService(PortalName);
        bus.unregisterObject(PortalPath);
        QDBusConnection::disconnectFromBus(bus.name());
    }

    // One screen copy on a worker thread of its own, as the export routine makes it, while
    // this thread serves the portal; false when it did not end within the test's patience.
    bool CopyScreen(std::chrono::milliseconds capturePatience, bool& copied) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            ScreenBitmap copy;
            const DesktopRun run = DesktopRunOf(job);
            copied = WaylandDesktop::Open(&run, {}, capturePatience)->CopyScreen(copy);
            done = true;
        });
        const bool ended = WaitUntil([&] { return done.load(); });
        if (!ended) {
            worker.detach();
        } else {
            worker.join();
        }
        return ended;
    }

    MemoryTextControl log{std::string(WaitingLine)};
    ExportJob job;
    QDBusConnection bus = Connection(QStringLiteral("fake-portal"));
    QDBusConnection backend = Connection(QStringLiteral("fake-backend"));
    FakeScreenshotPortal portal{bus, backend};
};

// The own capture's failure line with the desktop's reason.
std::string LineFor(PortalBehaviour behaviour) {
    switch (behaviour) {
    case PortalBehaviour::NeverAnswers:
        return "Screen capture failed: the desktop did not answer the request for a screen "
               "capture within 60 seconds; the next capture asks again.\r\n";
    case PortalBehaviour::Missing:
        return "Screen capture failed: the desktop offers no screen capture: no screenshot portal "
               "answers on the session bus.\r\n";
    }
    return {};
}

} // namespace

// A request that no backend holds has ended for good: the next capture asks again.
TEST_P(FakePortalTest, NoCaptureIsTheReasonOfTheFailureLineAndTheNextCaptureAsksAgain) {
    bool copied = true;
    ASSERT_TRUE(CopyScreen(std::chrono::seconds(1), copied)) << "no hang";
    EXPECT_FALSE(copied);
    EXPECT_EQ(ScreenCaptureFailedLine(job.screenCopyFailure), LineFor(GetParam()));
    EXPECT_EQ(log.GetText(), std::string(WaitingLine)) << "the own capture writes the line";

    job.screenCopyFailure.clear();
    ASSERT_TRUE(CopyScreen(std::chrono::seconds(1), copied));
    EXPECT_EQ(ScreenCaptureFailedLine(job.screenCopyFailure), LineFor(GetParam()));
    if (GetParam() != PortalBehaviour::Missing) {
        EXPECT_EQ(portal.requests.load(), 2);
    }
}

TEST_P(FakePortalTest, StopEndsTheWaitForTheAnswer) {
    if (GetParam() != PortalBehaviour::NeverAnswers) {
        GTEST_SKIP() << "only an unanswered request waits";
    }
    std::thread stop([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        job.routineState = RoutineStopRequested;
    });
    bool copied = true;
    // The whole minute of patience, of which the stop leaves almost nothing.
    const bool ended = CopyScreen(PortalScreenshot::Patience, copied);
    stop.join();
    ASSERT_TRUE(ended) << "Stop is honoured while the desktop is asked";
    EXPECT_FALSE(copied);
    EXPECT_EQ(job.screenCopyFailure, "") << "a stop is no failure of the desktop";
}

INSTANTIATE_TEST_SUITE_P(Portals, FakePortalTest,
                         ::testing::Values(PortalBehaviour::NeverAnswers, PortalBehaviour::Missing),
                         [](const auto& info) {
                             switch (info.param) {
                             case PortalBehaviour::NeverAnswers:
                                 return "NeverAnswers";
                             case PortalBehaviour::Missing:
                                 return "Missing";
                             }
                             return "";
                         });

#include "FakePortalTest.moc"
