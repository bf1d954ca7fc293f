#include "SessionChoice.h"

// A build without the Wayland layer reaches a Wayland session's windows through XWayland.
std::unique_ptr<SessionDesktop> OpenWaylandSessionDesktop(const DesktopRun*) {
    return OpenX11SessionDesktop();
}

struct SessionEventSupport::Application {};

SessionEventSupport::SessionEventSupport() = default;
SessionEventSupport::~SessionEventSupport() = default;

bool StatusNotifierWatcherRuns() {
    return false;
}

std::string ActivationTokenOfThisStart() {
    return {};
}

void KeepActivationToken(std::string) {}

std::string ActivationTokenFor(QWindow&) {
    return {};
}

void ActivateWithToken(QWindow&, const std::string&, bool) {}
