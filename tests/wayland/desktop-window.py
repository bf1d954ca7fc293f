#!/usr/bin/python3
"""A top-level window of the session's desktop (GNOME or KDE) as the compositor sees it: on GNOME
through the accessibility bus, as the program's own toolkit reports the compositor's focus
(Qt's windows need QT_LINUX_ACCESSIBILITY_ALWAYS_ON), on KDE as a KWin script prints it to
KWin's log; minimised as a user would do it: GNOME's Super+H, a KWin script on KDE.

    desktop-window.py active|inactive|minimise|raise TITLE [SECONDS]

active waits until the window titled TITLE has the keyboard focus of the compositor, inactive
until it has not; minimise minimises it (on GNOME once it is active); raise (KDE) activates it
as a click on it does. The exit status is 0 when that happened within SECONDS (default 30)."""
import os
import sys
import tempfile
import time
import uuid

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
KWIN_MINIMISE = "window.minimized = true; // %s"
KWIN_RAISE = "workspace.activeClient = window; // %s"
KWIN_TELL_ACTIVE = "print('%s active=' + window.active)"


def is_active(title):
    if os.environ.get("VELLICOR_SESSION_DESKTOP") == "kde":
        return kwin_says_active(title)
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


def kwin_log_lines(marker):
    log = os.path.join(os.environ["VELLICOR_SESSION_LOGS"], "kwin.log")
    with open(log, encoding="utf-8", errors="replace") as text:
        return [line.rstrip() for line in text if marker in line]


def kwin_run(title, statement):
    """Runs `statement` for each window titled `title` in a script of KWin's and returns the
    lines the script printed with the marker `%s` of this call. KWin runs a script after the
    call that loads it has returned, and runs every loaded one again at the next start: this one
    is unloaded once it has printed its end into KWin's log."""
    marker = f"desktop-window-{uuid.uuid4().hex}"
    with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as script:
        script.write(KWIN_SCRIPT % ('"' + title.replace('"', '\\"') + '"', statement % marker))
        script.write(f"print('{marker} end');\n")
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)

    def scripting(method, arguments, reply=None):
        return bus.call_sync("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", method,
                             arguments, reply, Gio.DBusCallFlags.NONE, -1, None)
    scripting("loadScript", GLib.Variant("(ss)", (script.name, marker)), GLib.VariantType("(i)"))
    scripting("start", None)
    deadline = time.monotonic() + 20
    try:
        while time.monotonic() < deadline:
            told = kwin_log_lines(marker)
            if marker + " end" in [line.split("js: ", 1)[-1] for line in told]:
                return told
            time.sleep(0.1)
        raise RuntimeError("KWin did not run the script")
    finally:
        scripting("unloadScript", GLib.Variant("(s)", (marker,)))
        os.unlink(script.name)


def kwin_says_active(title):
    """KWin's own word on the window."""
    return any(line.endswith(" active=true") for line in kwin_run(title, KWIN_TELL_ACTIVE))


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
        # KWin minimises any window; GNOME's shortcut the one in front.
        if what == "minimise" and (active or os.environ.get("VELLICOR_SESSION_DESKTOP") == "kde"):
            minimise(title)
            return 0
        time.sleep(0.1)
    print(f"desktop-window: {title} not {what} within the time", file=sys.stderr)
    return 1


sys.exit(main())
