#include "SessionChoice.h"
#include "WaylandDesktop.h"
#include "X11Desktop.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

std::unique_ptr<SessionDesktop> OpenWaylandSessionDesktop(const DesktopRun* run) {
    return WaylandDesktop::Open(run, [] { return X11Desktop::Open(); });
}

struct SessionEventSupport::Application {
    int argc = 1;
    char name[9] = "vellicor";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
};

SessionEventSupport::SessionEventSupport() {
    if (QCoreApplication::instance() == nullptr) {
        application = std::make_unique<Application>();
    }
}

SessionEventSupport::~SessionEventSupport() = default;

bool StatusNotifierWatcherRuns() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() != nullptr &&
           bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}
