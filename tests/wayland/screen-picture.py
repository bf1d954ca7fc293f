#!/usr/bin/python3
"""The whole screen as the desktop itself takes it, written as PNG to OUT.

    screen-picture.py OUT

GNOME: the shell's own screenshot (offered to its screenshot tool, whose bus name this takes);
KDE: the screenshot portal's picture, taken without a question and moved to OUT; sway: grim.
The desktop is the session's (VELLICOR_SESSION_DESKTOP)."""
import os
import shutil
import subprocess
import sys
from urllib.parse import unquote, urlparse

from gi.repository import Gio, GLib

PATIENCE_MS = 30000


def gnome(out):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    # The shell answers only the screenshot tools it knows, by the names they own.
    owned = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "RequestName", GLib.Variant("(su)", ("org.gnome.Screenshot", 4)),
                          GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, PATIENCE_MS, None)
    if owned.unpack()[0] != 1:
        raise RuntimeError("the screenshot tool's name is taken")
    reply = bus.call_sync("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                          "org.gnome.Shell.Screenshot", "Screenshot",
                          GLib.Variant("(bbs)", (False, False, out)), GLib.VariantType("(bs)"),
                          Gio.DBusCallFlags.NONE, PATIENCE_MS, None)
    if not reply.unpack()[0]:
        raise RuntimeError("the shell took no screenshot")

def portal(out):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    loop = GLib.MainLoop()
    answer = {}
    sender = bus.get_unique_name()[1:].replace(".", "_")
    token = f"screen_picture_{os.getpid()}"
    request = f"/org/freedesktop/portal/desktop/request/{sender}/{token}"

    def responded(_bus, _sender, _path, _interface, _signal, parameters):
        answer["code"], answer["results"] = parameters.unpack()
        loop.quit()

    bus.signal_subscribe("org.freedesktop.portal.Desktop", "org.freedesktop.portal.Request",
                         "Response", request, None, Gio.DBusSignalFlags.NONE, responded)
    bus.call_sync("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                  "org.freedesktop.portal.Screenshot", "Screenshot",
                  GLib.Variant("(sa{sv})", ("", {"handle_token": GLib.Variant("s", token),
                                                 "interactive": GLib.Variant("b", False)})),
                  None, Gio.DBusCallFlags.NONE, PATIENCE_MS, None)
    GLib.timeout_add(PATIENCE_MS, loop.quit)
    loop.run()
    if answer.get("code") != 0:
        raise RuntimeError(f"the portal answered {answer.get('code')}")
    shutil.move(unquote(urlparse(answer["results"]["uri"]).path), out)

def main():
    out = os.path.abspath(sys.argv[1])
    desktop = os.environ.get("VELLICOR_SESSION_DESKTOP", "sway")
    if desktop == "gnome":
        gnome(out)
    elif desktop == "kde":
        portal(out)
    else:
        subprocess.run(["grim", "-o", "HEADLESS-1", out], check=True)

sys.exit(main())
