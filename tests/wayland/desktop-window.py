#!/usr/bin/python3
"""A top-level window of the session's desktop (GNOME or KDE), seen through the accessibility
bus as the program's own toolkit reports it (Qt's windows need QT_LINUX_ACCESSIBILITY_ALWAYS_ON)
and minimised as a user would do it: GNOME's Super+H, a KWin script on KDE.

    desktop-window.py active|inactive|minimise|raise TITLE [SECONDS]

active waits until the window titled TITLE has the keyboard focus of the compositor, inactive
until it has not; minimise minimises it once it is active; raise (KDE) activates it as a click
on it does, also a window that is not on the accessibility bus. The exit status is 0 when that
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
KWIN_SCRIPT = """
for (const window of workspace.clientList()) {
    if (window.caption === %s) {
        %s;
    }
}
"""
KWIN_MINIMISE = "window.minimized = true"
KWIN_RAISE = "workspace.activeClient = window"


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


def kwin_run(title, statement):
    """Runs `statement` for the window titled `title` in a script of KWin's. KWin reads and runs
    the script after the call has returned: it stays, in the session's own /tmp."""
    with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as script:
        script.write(KWIN_SCRIPT % ('"' + title.replace('"', '\\"') + '"', statement))
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    for method, arguments, reply in (
            ("loadScript", GLib.Variant("(ss)", (script.name, os.path.basename(script.name))),
             GLib.VariantType("(i)")),
            ("start", None, None)):  # every script loaded and not yet running
        bus.call_sync("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", method, arguments,
                      reply, Gio.DBusCallFlags.NONE, -1, None)


def minimise(title):
    if os.environ.get("VELLICOR_SESSION_DESKTOP") == "kde":
        kwin_run(title, KWIN_MINIMISE)
    else:
        Keyboard().press(SUPER_L, H)


def main():
    what, title = sys.argv[1], sys.argv[2]
    if what == "raise":
        kwin_run(title, KWIN_RAISE)
        return 0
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
