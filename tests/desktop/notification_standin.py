#!/usr/bin/python3
"""A stand-in for the desktop's notification service
(org.freedesktop.Notifications) on the session bus: it offers actions,
writes every Notify to a file of JSON lines, and invokes an action when a
line {"id": N, "action": "name"} is appended to FILE.cmd.

  notification_standin.py FILE
"""
import json
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Notifications(dbus.service.Object):
    def __init__(self, bus, out):
        super().__init__(bus, PATH)
        self.out = out
        self.next_id = 1

    @dbus.service.method(NAME, out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(NAME, out_signature="ssss")
    def GetServerInformation(self):
        return ("stand-in", "wexo tests", "1.0", "1.2")

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        note_id = int(replaces) or self.next_id
        if not replaces:
            self.next_id += 1
        with open(self.out, "a") as f:
            f.write(json.dumps({"id": note_id, "app": str(app), "summary": str(summary), "body": str(body),
                                "actions": [str(a) for a in actions]}, ensure_ascii=False) + "\n")
        return note_id

    @dbus.service.method(NAME, in_signature="u")
    def CloseNotification(self, note_id):
        self.NotificationClosed(note_id, 3)

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, note_id, action):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, note_id, reason):
        pass


def main():
    out = sys.argv[1]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)
    service = Notifications(bus, out)
    open(out, "a").close()
    commands = out + ".cmd"
    done = [0]

    def poll():
        if os.path.exists(commands):
            with open(commands) as f:
                lines = f.read().splitlines()
            for line in lines[done[0]:]:
                if line.strip():
                    c = json.loads(line)
                    service.ActionInvoked(dbus.UInt32(c["id"]), c["action"])
            done[0] = len(lines)
        return True

    GLib.timeout_add(100, poll)
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
