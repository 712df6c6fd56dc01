#!/usr/bin/python3
"""Connects to the bus at ADDRESS as an ordinary peer and emits a NameOwnerChanged signal that
claims the watcher name got a new owner, the way only the bus itself may. Prints "sent" and the
peer's unique name."""
import sys

import dbus
import dbus.lowlevel

bus = dbus.bus.BusConnection(sys.argv[1])
signal = dbus.lowlevel.SignalMessage("/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged")
signal.append("org.kde.StatusNotifierWatcher", "", ":1.999", signature="sss")
bus.send_message(signal)
bus.flush()
print("sent", bus.get_unique_name(), flush=True)
