#!/usr/bin/python3
# A stand-in desktop portal with global shortcuts (org.freedesktop.portal.GlobalShortcuts),
# as KDE Plasma's on Wayland: it owns the portal's name on the session bus, answers
# CreateSession and BindShortcuts with a Response on their request objects, and says on
# standard output what a program did, one JSON object a line:
#   {"ready": true}                                  it owns the name
#   {"bound": {"<id>": "<preferred trigger>", …}, "session": "<handle>"}
#   {"closed": "<handle>"}
# It reads one request a line on standard input, as the desktop seeing the keys:
#   press <id>    Activated, then Deactivated, for that shortcut of the last bound session
import json
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"


def say(**what):
    print(json.dumps(what, ensure_ascii=False), flush=True)


def sender_part(sender):
    return sender[1:].replace(".", "_")


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, response, results):
        pass


class Session(dbus.service.Object):
    @dbus.service.method("org.freedesktop.portal.Session", in_signature="", out_signature="")
    def Close(self):
        say(closed=self.__dbus_object_path__)
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.bound = None  # the last bound session's handle

    def answer(self, sender, options, results):
        path = f"{PATH}/request/{sender_part(sender)}/{options['handle_token']}"
        request = Request(self.bus, path)

        def respond():
            request.Response(dbus.UInt32(0), dbus.Dictionary(results, signature="sv"))
            request.remove_from_connection()
            return False

        GLib.idle_add(respond)
        return dbus.ObjectPath(path)

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        handle = f"{PATH}/session/{sender_part(sender)}/{options['session_handle_token']}"
        Session(self.bus, handle)
        return self.answer(sender, options, {"session_handle": dbus.String(handle)})

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent_window, options, sender=None):
        self.bound = str(session)
        say(bound={str(id): str(details.get("preferred_trigger", "")) for id, details in shortcuts}, session=self.bound)
        return self.answer(sender, options, {"shortcuts": dbus.Array(shortcuts, signature="(sa{sv})")})

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == SHORTCUTS and name == "version":
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session, shortcut, timestamp, options):
        pass

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Deactivated(self, session, shortcut, timestamp, options):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)

    def on_line(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        verb, _, shortcut = line.strip().partition(" ")
        if verb == "press" and portal.bound:
            now = dbus.UInt64(int(time.monotonic() * 1000))
            portal.Activated(dbus.ObjectPath(portal.bound), shortcut, now,
                             dbus.Dictionary({"activation_token": "standin-token"}, signature="sv"))
            portal.Deactivated(dbus.ObjectPath(portal.bound), shortcut, now, dbus.Dictionary({}, signature="sv"))
        return True

    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_line)
    say(ready=bool(name))
    loop.run()


if __name__ == "__main__":
    main()
