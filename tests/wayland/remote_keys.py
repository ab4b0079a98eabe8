#!/usr/bin/python3
# Key presses through GNOME's compositor (org.gnome.Mutter.RemoteDesktop), the road a real
# keyboard's keys take: the compositor decides which window gets them and runs its own
# shortcuts first. Reads one request a line on standard input and answers "ok" (or
# "error: …") once the compositor has taken every key of it:
#   press ctrl+alt+n     a combination: the keys down in order, then up in reverse
#   type "text"          the characters of a JSON string, one key each
import json
import sys
import time

import dbus

KEYSYMS = {"ctrl": 0xFFE3, "alt": 0xFFE9, "shift": 0xFFE1, "super": 0xFFEB, "return": 0xFF0D,
           "escape": 0xFF1B, "tab": 0xFF09, "backspace": 0xFF08}


def keysym(name):
    if name.lower() in KEYSYMS:
        return KEYSYMS[name.lower()]
    code = ord(name)
    return code if code < 0x100 else 0x1000000 + code  # Latin-1 as it is, the rest as Unicode


def main():
    bus = dbus.SessionBus()
    service = "org.gnome.Mutter.RemoteDesktop"
    desktop = dbus.Interface(bus.get_object(service, "/org/gnome/Mutter/RemoteDesktop"), service)
    session = dbus.Interface(bus.get_object(service, desktop.CreateSession()), service + ".Session")
    session.Start()

    def key(symbol, down):
        session.NotifyKeyboardKeysym(dbus.UInt32(symbol), dbus.Boolean(down))

    print("ready", flush=True)
    for line in sys.stdin:
        verb, _, rest = line.strip().partition(" ")
        try:
            if verb == "press":
                symbols = [keysym(part) for part in rest.split("+")]
                for symbol in symbols:
                    key(symbol, True)
                for symbol in reversed(symbols):
                    key(symbol, False)
            elif verb == "type":
                for char in json.loads(rest):
                    key(keysym(char), True)
                    key(keysym(char), False)
                    time.sleep(0.012)  # as a quick typist, not faster than a page reads
            else:
                raise ValueError("unknown request " + verb)
            print("ok", flush=True)
        except Exception as error:  # the test reads the reason
            print("error: " + str(error).replace("\n", " "), flush=True)
    session.Stop()


if __name__ == "__main__":
    main()
