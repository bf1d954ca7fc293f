// The session's notification-area check against a session bus of the test's own
// (dbus-run-session): the bus is asked once, and its answer kept.
#include "SystemSession.h"

#include <QDBusConnection>
#include <gtest/gtest.h>

namespace {

const QString Watcher = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

TEST(SystemSession, AsksTheBusOnceWhetherTheNotificationAreaIsAStatusNotifierHost) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "needs a session bus of its own";
    ASSERT_TRUE(bus.registerService(Watcher));
    SystemSession session;
    EXPECT_TRUE(session.NotificationAreaIsStatusNotifierHost());

    ASSERT_TRUE(bus.unregisterService(Watcher));
    EXPECT_TRUE(session.NotificationAreaIsStatusNotifierHost()) << "the bus was asked again";
    EXPECT_FALSE(SystemSession().NotificationAreaIsStatusNotifierHost());
}
