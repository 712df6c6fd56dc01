#!/usr/bin/python3
# A stand-in for NetworkManager on a private bus: owns "org.freedesktop.NetworkManager" and answers
# Properties.Get of "Metered" from the file named on the command line, read at each call:
#   a number      the value as a 'u'
#   "string"      the text "1" as an 's' (the wrong type)
#   "error"       a D-Bus error instead of a value
# It prints "ready" once the name is owned.
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.freedesktop.NetworkManager"


class NetworkManager(dbus.service.Object):
    def __init__(self, bus, answer_file):
        super().__init__(bus, "/org/freedesktop/NetworkManager")
        self.answer_file = answer_file

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface != INTERFACE or name != "Metered":
            raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.UnknownProperty")
        with open(self.answer_file) as f:
            answer = f.read().strip()
        if answer == "error":
            raise dbus.exceptions.DBusException("not now", name="org.freedesktop.DBus.Error.Failed")
        if answer == "string":
            return dbus.String("1", variant_level=1)
        return dbus.UInt32(int(answer), variant_level=1)


def main():
    address, answer_file = sys.argv[1], sys.argv[2]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    name = dbus.service.BusName(INTERFACE, bus)
    manager = NetworkManager(bus, answer_file)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name, manager


main()
