"""Keys pressed on GNOME's compositor from a test, as a remote-desktop client presses them."""
from gi.repository import Gio, GLib

MUTTER = "org.gnome.Mutter.RemoteDesktop"
RETURN = 0xFF0D
SUPER_L = 0xFFEB


class Keyboard:
    """A remote-desktop session of the compositor; it ends with this connection."""

    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        reply = self.call("/org/gnome/Mutter/RemoteDesktop", MUTTER, "CreateSession", None)
        self.session = reply.unpack()[0]
        self.call(self.session, MUTTER + ".Session", "Start", None)

    def call(self, path, interface, method, arguments):
        return self.bus.call_sync(MUTTER, path, interface, method, arguments, None,
                                  Gio.DBusCallFlags.NONE, -1, None)

    def key(self, keysym, pressed):
        self.call(self.session, MUTTER + ".Session", "NotifyKeyboardKeysym",
                  GLib.Variant("(ub)", (keysym, pressed)))

    def press(self, *keysyms):
        """Presses the keys in order and lets them go in reverse: a shortcut."""
        for keysym in keysyms:
            self.key(keysym, True)
        for keysym in reversed(keysyms):
            self.key(keysym, False)

