#!/usr/bin/python3
"""Measures GetLayout(0, -1, []) answers per second of the menu at /MenuBar of NAME on the bus at
ADDRESS, against a python3-dbus service started by this script that serves the same layout (read
once from NAME), each for SECONDS, twice in turn. Prints each rate and their ratio.

"serve ADDRESS NAME" is the python3-dbus service itself: it prints its unique name once ready."""
import subprocess
import sys
import time

import dbus

INTERFACE = "com.canonical.dbusmenu"


def fetch(bus, name):
    proxy = bus.get_object(name, "/MenuBar", introspect=False)
    return proxy.get_dbus_method("GetLayout", INTERFACE)


def serve(address, name):
    import dbus.mainloop.glib
    import dbus.service
    from gi.repository import GLib

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    revision, layout = fetch(bus, name)(0, -1, dbus.Array([], signature="s"))

    class Menu(dbus.service.Object):
        @dbus.service.method(INTERFACE, in_signature="iias", out_signature="u(ia{sv}av)")
        def GetLayout(self, parent, depth, names):
            return (revision, layout)

    menu = Menu(bus, "/MenuBar")
    print(bus.get_unique_name(), flush=True)
    GLib.MainLoop().run()


def rate(method, seconds):
    names = dbus.Array([], signature="s")
    count = 0
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        method(0, -1, names)
        count += 1
    return count / (time.monotonic() - start)


def main():
    if sys.argv[1] == "serve":
        serve(sys.argv[2], sys.argv[3])
        return
    address, name, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    service = subprocess.Popen([sys.executable, __file__, "serve", address, name], stdout=subprocess.PIPE, text=True)
    try:
        peer = service.stdout.readline().strip()
        bus = dbus.bus.BusConnection(address)
        ours, theirs = fetch(bus, name), fetch(bus, peer)
        if ours(0, -1, dbus.Array([], signature="s")) != theirs(0, -1, dbus.Array([], signature="s")):
            print("the two services serve different layouts", flush=True)
            sys.exit(1)
        zub = python = 0.0
        for _ in range(2):
            zub += rate(ours, seconds / 2)
            python += rate(theirs, seconds / 2)
        print(f"zub GetLayout: {zub / 2:.0f} answers/s", flush=True)
        print(f"python3-dbus GetLayout: {python / 2:.0f} answers/s", flush=True)
        print(f"ratio (zub / python3-dbus): {zub / python:.2f}", flush=True)
    finally:
        service.terminate()
        service.wait()


main()
