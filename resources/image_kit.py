"""Drawing helpers shared by the resource scripts (make_images.py of each package): PNG
encoding and the anti-aliased coverage of simple shapes. No dependencies."""
import math
import struct
import zlib


def encode_png(w, h, pixel):
    """An RGBA PNG of w x h whose pixel (x, y) is pixel(x, y) as four 0..255 values."""
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(bytes(pixel(x, y)))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def png(path, w, h, pixel):
    with open(path, "wb") as f:
        f.write(encode_png(w, h, pixel))


def hexrgb(s):
    return tuple(int(s[i:i + 2], 16) for i in (1, 3, 5))


def clamp(v):
    return max(0.0, min(1.0, v))


def rounded_cover(x, y, w, h, r):
    """Coverage (0..1) of pixel (x, y) by a w x h rounded rectangle at the origin."""
    px, py = x + 0.5, y + 0.5
    if px < 0 or py < 0 or px > w or py > h:
        return 0.0
    cx = min(max(px, r), w - r)
    cy = min(max(py, r), h - r)
    d = math.hypot(px - cx, py - cy)
    return clamp(r - d + 0.5) if r > 0 else 1.0


def segment_dist(px, py, ax, ay, bx, by):
    """Distance from (px, py) to the segment from (ax, ay) to (bx, by)."""
    vx, vy, wx, wy = bx - ax, by - ay, px - ax, py - ay
    t = clamp((wx * vx + wy * vy) / (vx * vx + vy * vy))
    return math.hypot(px - (ax + t * vx), py - (ay + t * vy))
