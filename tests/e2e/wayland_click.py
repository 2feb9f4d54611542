#!/usr/bin/env python3
"""Clicks the left button at X,Y of a wlroots compositor's layout, as a virtual pointer.

    wayland_click.py X Y WIDTH HEIGHT     (WIDTH x HEIGHT: the layout's size)

A headless compositor has no pointer of its own; zwlr_virtual_pointer_v1 gives its seat one
for as long as this runs. Speaks the Wayland wire protocol itself, over $WAYLAND_DISPLAY.
"""
import os
import socket
import struct
import sys
import time

BTN_LEFT = 0x110


class Connection:
    def __init__(self):
        name = os.environ["WAYLAND_DISPLAY"]
        path = name if name.startswith("/") else os.path.join(os.environ["XDG_RUNTIME_DIR"], name)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2
        self.buffer = b""

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, obj, opcode, payload=b""):
        self.sock.sendall(struct.pack("<II", obj, ((8 + len(payload)) << 16) | opcode) + payload)

    def events(self):
        """Reads one batch of events: (object, opcode, payload)."""
        self.buffer += self.sock.recv(65536)
        while len(self.buffer) >= 8:
            obj, word = struct.unpack("<II", self.buffer[:8])
            size = word >> 16
            if len(self.buffer) < size:
                break
            yield obj, word & 0xFFFF, self.buffer[8:size]
            self.buffer = self.buffer[size:]

    def roundtrip(self, handle=lambda obj, opcode, payload: None):
        done = self.new_id()
        self.send(1, 0, struct.pack("<I", done))  # wl_display.sync
        while True:
            for obj, opcode, payload in self.events():
                if obj == done:
                    return
                if obj == 1 and opcode == 0:  # wl_display.error
                    raise SystemExit("wayland error: %r" % payload)
                handle(obj, opcode, payload)


def string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def main():
    x, y, width, height = (int(v) for v in sys.argv[1:5])
    c = Connection()
    registry = c.new_id()
    c.send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
    globals_ = {}

    def global_(obj, opcode, payload):
        if obj == registry and opcode == 0:
            name, length = struct.unpack("<II", payload[:8])
            interface = payload[8:8 + length - 1].decode()
            version = struct.unpack("<I", payload[8 + length + (-length % 4):][:4])[0]
            globals_[interface] = (name, version)

    c.roundtrip(global_)
    if "zwlr_virtual_pointer_manager_v1" not in globals_:
        raise SystemExit("the compositor has no zwlr_virtual_pointer_manager_v1")

    def bind(interface, version):
        obj = c.new_id()
        name = globals_[interface][0]
        c.send(registry, 0, struct.pack("<I", name) + string(interface) + struct.pack("<II", version, obj))
        return obj

    seat = bind("wl_seat", 1)
    manager = bind("zwlr_virtual_pointer_manager_v1", 1)
    pointer = c.new_id()
    c.send(manager, 0, struct.pack("<II", seat, pointer))  # create_virtual_pointer
    c.roundtrip()
    # The seat now has a pointer: the clients need a moment to take theirs (longer on a busy
    # machine).
    time.sleep(1.0)
    stamp = lambda: int(time.monotonic() * 1000) & 0xFFFFFFFF
    c.send(pointer, 1, struct.pack("<IIIII", stamp(), x, y, width, height))  # motion_absolute
    c.send(pointer, 4)  # frame
    c.roundtrip()
    time.sleep(0.2)
    for state in (1, 0):
        c.send(pointer, 2, struct.pack("<III", stamp(), BTN_LEFT, state))  # button
        c.send(pointer, 4)
        c.roundtrip()
        time.sleep(0.1)
    c.send(pointer, 8)  # destroy
    c.roundtrip()


if __name__ == "__main__":
    main()
