#!/usr/bin/python3
"""GNOME Shell's question whether programs may take screenshots, found on the accessibility bus
and answered from the keyboard, as a user of a screen reader would: the button gets the focus
through its accessible, the compositor gets Return through a remote-desktop session.

    gnome-question.py shown|gone|Allow|Deny [SECONDS]

shown waits until the question is on the screen, gone until it is not; Allow and Deny answer
it with that button. The exit status is 0 when that happened within SECONDS (default 30)."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from gnome_keyboard import RETURN, Keyboard  # noqa: E402

TITLE = "Allow Applications to Take Screenshots?"


def find(node, match, depth=0):
    """The first accessible under `node` (itself included) that `match` accepts."""
    if node is None or depth > 40:
        return None
    try:
        if match(node):
            return node
        count = node.get_child_count()
    except GLib.Error:  # an accessible that went away while it was read
        return None
    for i in range(count):
        found = find(node.get_child_at_index(i), match, depth + 1)
        if found is not None:
            return found
    return None


def named(role, name):
    return lambda node: node.get_role_name() == role and node.get_name() == name


def question():
    """The shell's dialog that asks the question, or None."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "gnome-shell":
            return find(app, lambda node: node.get_role_name() == "dialog" and
                        find(node, named("label", TITLE)) is not None)
    return None


def answer(dialog, label, keyboard):
    button = find(dialog, named("push button", label))
    if button is None or not Atspi.Component.grab_focus(button):
        return False
    keyboard.press(RETURN)
    return True


def main():
    what = sys.argv[1]
    deadline = time.monotonic() + float(sys.argv[2] if len(sys.argv) > 2 else 30)
    keyboard = Keyboard() if what in ("Allow", "Deny") else None
    while time.monotonic() < deadline:
        dialog = question()
        if what == "shown" and dialog is not None:
            return 0
        if what == "gone" and dialog is None:
            return 0
        if keyboard is not None and dialog is not None and answer(dialog, what, keyboard):
            return 0
        time.sleep(0.1)
    print(f"gnome-question: not {what} within the time", file=sys.stderr)
    return 1


sys.exit(main())
