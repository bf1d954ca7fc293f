#!/usr/bin/python3
"""A top-level window of the session's desktop (GNOME or KDE), seen through the accessibility
bus as the program's own toolkit reports it (Qt's windows need QT_LINUX_ACCESSIBILITY_ALWAYS_ON)
and minimised as a user would do it: GNOME's Super+H, a KWin script on KDE.

    desktop-window.py active|inactive|minimise TITLE [SECONDS]

active waits until the window titled TITLE has the keyboard focus of the compositor, inactive
until it has not; minimise minimises it once it is active. The exit status is 0 when that
happened within SECONDS (default 30)."""
import os
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

from gnome_keyboard import SUPER_L, Keyboard  # noqa: E402

H = 0x068
KWIN_MINIMISE = """
for (const window of workspace.clientList()) {
    if (window.caption === %s) {
        window.minimized = true;
    }
}
"""


def is_active(title):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        for j in range(app.get_child_count() if app is not None else 0):
            window = app.get_child_at_index(j)
            try:
                if window is not None and window.get_name() == title:
                    return window.get_state_set().contains(Atspi.StateType.ACTIVE)
            except GLib.Error:  # a window that went away while it was read
                continue
    return False


def kwin_minimise(title):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as script:
        script.write(KWIN_MINIMISE % ('"' + title.replace('"', '\\"') + '"'))
    name = os.path.basename(script.name)

    def scripting(path, interface, method, arguments, reply=None):
        return bus.call_sync("org.kde.KWin", path, interface, method, arguments, reply,
                             Gio.DBusCallFlags.NONE, -1, None)
    try:
        scripting("/Scripting", "org.kde.kwin.Scripting", "loadScript",
                  GLib.Variant("(ss)", (script.name, name)), GLib.VariantType("(i)"))
        scripting("/Scripting", "org.kde.kwin.Scripting", "start", None)  # the loaded ones
        scripting("/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                  GLib.Variant("(s)", (name,)))
    finally:
        os.unlink(script.name)


def minimise(title):
    if os.environ.get("VELLICOR_SESSION_DESKTOP") == "kde":
        kwin_minimise(title)
    else:
        Keyboard().press(SUPER_L, H)


def main():
    what, title = sys.argv[1], sys.argv[2]
    deadline = time.monotonic() + float(sys.argv[3] if len(sys.argv) > 3 else 30)
    while time.monotonic() < deadline:
        active = is_active(title)
        if what == "active" and active or what == "inactive" and not active:
            return 0
        if what == "minimise" and active:
            minimise(title)
            return 0
        time.sleep(0.1)
    print(f"desktop-window: {title} not {what} within the time", file=sys.stderr)
    return 1


sys.exit(main())
