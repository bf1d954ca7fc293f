#include "WaylandWindowActivation.h"

#include "XdgActivation.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <cstdint>
#include <qpa/qplatformnativeinterface.h>

namespace {

bool OnWayland() {
    return QGuiApplication::platformName() == QStringLiteral("wayland");
}

void* IntegrationResource(const char* name) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native != nullptr ? native->nativeResourceForIntegration(name) : nullptr;
}

wl_surface* SurfaceOf(QWindow& window) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native != nullptr && window.handle() != nullptr
               ? static_cast<wl_surface*>(native->nativeResourceForWindow("surface", &window))
               : nullptr;
}

std::unique_ptr<XdgActivation> BindActivation() {
    return XdgActivation::Bind(static_cast<wl_display*>(IntegrationResource("wl_display")));
}

void ActivateNow(QWindow& window, const std::string& token) {
    const std::unique_ptr<XdgActivation> activation = BindActivation();
    if (activation) {
        activation->Activate(token, SurfaceOf(window));
    }
}

// Activates a window at its first expose, once the frame drawn for it has reached the
// compositor: an activation that comes before the surface is mapped finds nothing to activate.
class ActivateAtExpose : public QObject {
public:
    ActivateAtExpose(QWindow& window, std::string token)
        : QObject(&window), window(window), token(std::move(token)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window && event->type() == QEvent::Expose && window.isExposed()) {
            window.removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    ActivateNow(window, token);
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWindow& window;
    std::string token;
};

} // namespace

std::string WaylandWindowActivation::RequestToken(QWindow* requester) {
    if (!OnWayland()) {
        return {};
    }
    const std::unique_ptr<XdgActivation> activation = BindActivation();
    if (!activation) {
        return {};
    }
    wl_surface* surface = requester != nullptr ? SurfaceOf(*requester) : nullptr;
    // Qt's last input serial; Qt answers for it only where the compositor has a seat.
    const std::uint32_t serial = surface != nullptr && activation->HasSeat()
                                     ? static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(
                                           IntegrationResource("serial")))
                                     : 0;
    return activation->RequestToken(surface, serial,
                                    QGuiApplication::desktopFileName().toStdString());
}

void WaylandWindowActivation::Activate(QWindow& window, const std::string& token) {
    if (OnWayland() && !token.empty()) {
        ActivateNow(window, token);
    }
}

void WaylandWindowActivation::ActivateWhenShown(QWindow& window, const std::string& token) {
    if (OnWayland() && !token.empty()) {
        new ActivateAtExpose(window, token);
    }
}
