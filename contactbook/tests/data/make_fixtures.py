#!/usr/bin/env python3
"""Writes the two target file fixtures from the file layout, independently of
the program's writer: golden.tgt (0xBEEF411C, what the writer must produce
byte for byte for the target TargetFileTest builds) and old411a.tgt (an
0xBEEF411A file, without tag and export blocks)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def line(ping, channel, samples):
    payload = bytearray(240)
    struct.pack_into("<i", payload, 8, ping)
    struct.pack_into("<i", payload, 12, channel)
    struct.pack_into("<i", payload, 80, 600000)      # group X
    struct.pack_into("<i", payload, 84, 36000000)    # group Y
    struct.pack_into("<h", payload, 88, 2)           # units
    struct.pack_into("<H", payload, 114, len(samples))
    struct.pack_into("<I", payload, 116, 20000)      # interval, ns
    struct.pack_into("<i", payload, 144, 12000)      # altitude, mm
    struct.pack_into("<H", payload, 172, 9000)       # heading
    struct.pack_into("<i", payload, 232, 40)         # bottom
    payload += b"".join(struct.pack("<H", s) for s in samples)
    header = struct.pack("<HBBHBBBBHI", 0x1601, 13, 0, 80, 0, 20, channel, 0, 0, len(payload))
    return header + bytes(payload)


def header_block(state, remarks):
    b = bytearray(1560)
    struct.pack_into("<iiiiiiiiii", b, 0, state, 2, 2, 0, 0, 10, 100, 10, 100, 1500)
    struct.pack_into("<d", b, 96, 0.05)               # scale
    b[104:104 + len(remarks)] = remarks
    for i in range(256):
        b[232 + i] = i
        b[232 + 256 + i] = 255 - i
    name = b"survey.qdx"
    b[1000:1000 + len(name)] = name
    struct.pack_into("<i", b, 1512, 0)                # data kind
    struct.pack_into("<10f", b, 1516, 0, 0, 0, 0, 0, 0, 0, 0, 2.5, 0)
    return bytes(b)


def measurements():
    b = struct.pack("<9d", *([0.0] * 9))
    b += struct.pack("<4i", -1, -1, -1, -1)
    b += struct.pack("<4i", -1, -1, -1, -1) + struct.pack("<d", -1.0)
    b += struct.pack("<4i", -1, -1, -1, -1) + struct.pack("<d", -1.0)
    b += struct.pack("<4i", -1, -1, -1, -1) + struct.pack("<d", -1.0)
    assert len(b) == 160
    return b


lines = [line(99, 1, [1, 2, 3, 4]), line(100, 1, [500, 600, 700, 800])]

tag = bytearray(64)
tag[2] = 3
export = struct.pack("<i3f", 1, 0, 0, 0) + b"Target".ljust(24, b"\0")
golden = struct.pack("<I", 0xBEEF411C) + header_block(3, b"wreck") + bytes(tag) + measurements() + export
golden += lines[1] + lines[0] + lines[1]
with open(os.path.join(HERE, "golden.tgt"), "wb") as f:
    f.write(golden)

old = struct.pack("<I", 0xBEEF411A) + header_block(7, b"old format") + measurements()
old += lines[1] + lines[0] + lines[1]
with open(os.path.join(HERE, "old411a.tgt"), "wb") as f:
    f.write(old)
