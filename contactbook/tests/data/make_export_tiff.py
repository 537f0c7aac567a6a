#!/usr/bin/env python3
"""Writes export-x2.tiff from the export image layout, independently of the
program: a 300 x 220 picture whose pixel (x, y) has palette index
(x + y) mod 256 (red = green = index, blue = 255 - index), the target at
column 60 of row 110, magnification 2."""
import struct
import sys

W, H, X, F = 300, 220, 60, 2
palette_r = list(range(256))
palette_g = list(range(256))
palette_b = [255 - i for i in range(256)]

pixels = bytearray()
for r in range(200):
    for c in range(200):
        row = int((F * (H // 2) - 100 + r) / F)
        col = int((F * X - 100 + c) / F)
        pixels.append((row + col) & 0xFF)

out = bytearray(b"MM") + struct.pack(">HI", 42, 40008) + pixels
entries = [(256, 3, 1, 200), (257, 3, 1, 200), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 3),
           (273, 4, 1, 8), (274, 3, 1, 1), (277, 3, 1, 1), (278, 4, 1, 200), (279, 4, 1, 40000),
           (284, 3, 1, 1), (320, 3, 768, 40158)]
out += struct.pack(">H", len(entries))
for tag, typ, count, value in entries:
    if typ == 3 and count == 1:
        out += struct.pack(">HHIHH", tag, typ, count, value, 0)
    else:
        out += struct.pack(">HHII", tag, typ, count, value)
out += struct.pack(">I", 0)
for plane in (palette_r, palette_g, palette_b):
    for v in plane:
        out += struct.pack(">H", v * v)
assert len(out) == 40158 + 1536
with open(sys.argv[1] if len(sys.argv) > 1 else "export-x2.tiff", "wb") as f:
    f.write(out)
