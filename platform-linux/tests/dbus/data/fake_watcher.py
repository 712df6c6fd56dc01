#!/usr/bin/python3
"""A status-notifier watcher on the bus at ADDRESS: owns "org.kde.StatusNotifierWatcher", serves
RegisterStatusNotifierItem at /StatusNotifierWatcher and prints "registered SERVICE SENDER" for
each call (after "ready" once the name is owned). It answers calls with an error when a second
argument "refuse" is given."""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
REFUSE = len(sys.argv) > 2 and sys.argv[2] == "refuse"


class Watcher(dbus.service.Object):
    @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        print("registered", service, sender, flush=True)
        if REFUSE:
            raise dbus.exceptions.DBusException("refused", name="org.zub.Error.Refused")


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(sys.argv[1])
watcher = Watcher(bus, "/StatusNotifierWatcher")
name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)
print("ready", bus.get_unique_name(), flush=True)
GLib.MainLoop().run()
