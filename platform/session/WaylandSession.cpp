/*
 * Holds the parts of the session that need Qt or the Wayland classes: opening the desktop, lending
 * an application object to a program without one, and getting and spending activation tokens. A
 * token passed to KeepActivationToken waits in one shared string until ActivationTokenFor takes
 * it; a later one replaces it.
 */
#include "SessionChoice.h"
#include "WaylandDesktop.h"
#include "WaylandWindowActivation.h"
#include "X11Desktop.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <utility>

std::unique_ptr<SessionDesktop> OpenWaylandSessionDesktop(const DesktopRun* run) {
    // X11Desktop::Open goes along as a callable, so no X11 connection is opened here.
    return WaylandDesktop::Open(run, [] { return X11Desktop::Open(); });
}

// QCoreApplication keeps references to argc and argv, so they live beside it and are declared
// before it: built first, destroyed last. The name takes 9 bytes, 8 letters and the terminator.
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

// Defaulted here, where Application is complete, as unique_ptr needs that to delete it.
SessionEventSupport::~SessionEventSupport() = default;

bool StatusNotifierWatcherRuns() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() != nullptr &&
           bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

std::string ActivationTokenOfThisStart() {
    const QString handedOver = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return handedOver.isEmpty() ? WaylandWindowActivation::RequestToken(nullptr)
                                : handedOver.toStdString();
}

namespace {

// Used on the thread of the windows only.
std::string keptActivationToken;

} // namespace

void KeepActivationToken(std::string token) {
    keptActivationToken = std::move(token);
}

std::string ActivationTokenFor(QWindow& window) {
    // The exchange empties the store as it reads it, so a kept token serves one activation.
    if (std::string kept = std::exchange(keptActivationToken, std::string()); !kept.empty()) {
        return kept;
    }
    // The notification area's host hands over the token of its click before it activates the
    // icon; Qt keeps it in the environment for the next activation.
    if (QGuiApplication::platformName() == QStringLiteral("wayland")) {
        if (const QString handedOver = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
            !handedOver.isEmpty()) {
            // Removed once read, so that the next activation does not present the same token
            // again.
            qunsetenv("XDG_ACTIVATION_TOKEN");
            return handedOver.toStdString();
        }
    }
    return WaylandWindowActivation::RequestToken(&window);
}

void ActivateWithToken(QWindow& window, const std::string& token, bool wasOnScreen) {
    if (wasOnScreen) {
        WaylandWindowActivation::Activate(window, token);
    } else {
        WaylandWindowActivation::ActivateWhenShown(window, token);
    }
}
