// The own capture against screenshot portals that say no or never answer, served by this
// test on the session bus of its desktop (started without the real portal).
#include "ExportJob.h"
#include "MemoryTextControl.h"
#include "OwnCapture.h"
#include "WaylandDesktop.h"
#include "WaylandTestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

enum class PortalBehaviour { Refuses, NeverAnswers, Missing };

// org.freedesktop.portal.Screenshot as the desktop's portal offers it: every call gets its
// request object, and then an answer of the chosen kind, or none.
class FakeScreenshotPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")

public:
    explicit FakeScreenshotPortal(PortalBehaviour behaviour) : behaviour(behaviour) {}

    std::atomic<int> requests{0};

public slots:
    QDBusObjectPath Screenshot(const QString&, const QVariantMap& options) {
        ++requests;
        QString sender = message().service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        if (behaviour == PortalBehaviour::Refuses) {
            setDelayedReply(true);
            connection().send(message().createReply(QVariant::fromValue(QDBusObjectPath(path))));
            QDBusMessage response = QDBusMessage::createSignal(
                path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            response << 1u << QVariantMap{};
            connection().send(response);
        }
        return QDBusObjectPath(path);
    }

private:
    PortalBehaviour behaviour;
};

class FakePortalTest : public ::testing::TestWithParam<PortalBehaviour> {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.isConnected());
        job.statusLog = &log;
        job.routineState = RoutineRunning;
        if (GetParam() == PortalBehaviour::Missing) {
            return;
        }
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    void TearDown() override {
        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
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
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
    FakeScreenshotPortal portal{GetParam()};
};

// The own capture's failure line with the desktop's reason.
std::string LineFor(PortalBehaviour behaviour) {
    switch (behaviour) {
    case PortalBehaviour::Refuses:
        return "Screen capture failed: the desktop refused the screen capture; allow Vellicor to "
               "take screenshots in the desktop's privacy settings.\r\n";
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
                         ::testing::Values(PortalBehaviour::Refuses, PortalBehaviour::NeverAnswers,
                                           PortalBehaviour::Missing),
                         [](const auto& info) {
                             switch (info.param) {
                             case PortalBehaviour::Refuses:
                                 return "Refuses";
                             case PortalBehaviour::NeverAnswers:
                                 return "NeverAnswers";
                             case PortalBehaviour::Missing:
                                 return "Missing";
                             }
                             return "";
                         });

#include "FakePortalTest.moc"
