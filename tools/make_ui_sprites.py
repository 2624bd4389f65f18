#!/usr/bin/env python3
"""Writes the UI's plain shapes (rounded panel, soft circle) as white PNGs, tinted by colour in data."""
import math
import struct
import sys
import zlib
from pathlib import Path


def png(path, w, h, alpha):
    rows = b"".join(b"\0" + b"".join(struct.pack("BBBB", 255, 255, 255, alpha(x, y)) for x in range(w)) for y in range(h))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    Path(path).write_bytes(data)


def rounded(size, radius):
    def a(x, y):
        cx = min(max(x + 0.5, radius), size - radius)
        cy = min(max(y + 0.5, radius), size - radius)
        d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
        return int(round(255 * min(max(radius - d + 0.5, 0.0), 1.0)))
    return a


def circle(size):
    r = size / 2
    return lambda x, y: int(round(255 * min(max(r - math.hypot(x + 0.5 - r, y + 0.5 - r) + 0.5, 0.0), 1.0)))


out = Path(sys.argv[1] if len(sys.argv) > 1 else "content/sprites")
out.mkdir(parents=True, exist_ok=True)
png(out / "rounded.png", 96, 96, rounded(96, 36))
(out / "rounded.sprite.json").write_text('{"border": [40, 40, 40, 40]}\n')
png(out / "circle.png", 128, 128, circle(128))
