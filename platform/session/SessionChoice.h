#pragma once

#include "SessionPlatform.h"

// The X display's desktop ($DISPLAY; under Wayland, XWayland's); null without one.
std::unique_ptr<SessionDesktop> OpenX11SessionDesktop();
// The Wayland desktop where the build has one; otherwise XWayland's display.
std::unique_ptr<SessionDesktop> OpenWaylandSessionDesktop(const DesktopRun* run);
// Whether a StatusNotifierItem watcher is registered on the session bus; false without one or
// without the Wayland layer.
bool StatusNotifierWatcherRuns();
