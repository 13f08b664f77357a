#!/usr/bin/env python3
"""Draws the launcher window's images (PNG, RGBA) and its icon (ICO) with anti-aliased
shapes; no dependencies. Run from this folder: ./make_images.py"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from image_kit import clamp, hexrgb, png, rounded_cover, segment_dist  # noqa: E402

W, H = 436, 336  # the window


def ico(path, sizes, pixel_for):
    """An icon file with one 32-bit BMP image per size (bottom-up BGRA plus an AND mask)."""
    images = []
    for s in sizes:
        pixel = pixel_for(s)
        data = bytearray(struct.pack("<IiiHHIIiiII", 40, s, 2 * s, 1, 32, 0, 0, 0, 0, 0, 0))
        for y in reversed(range(s)):
            for x in range(s):
                r, g, b, a = pixel(x, y)
                data.extend(bytes((b, g, r, a)))
        mask_row = ((s + 31) // 32) * 4
        data.extend(bytes(mask_row * s))  # alpha decides; the mask lets everything through
        images.append((s, bytes(data)))
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for s, data in images:
        out.extend(struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset))
        offset += len(data)
    for _, data in images:
        out.extend(data)
    with open(path, "wb") as f:
        f.write(out)


def mix(a, b, t):
    return tuple(a[i] * (1 - t) + b[i] * t for i in range(3))


def over(bottom, top, alpha):
    """Colour `top` at coverage `alpha` over an opaque `bottom`."""
    return mix(bottom, top, clamp(alpha))


def rgba(color, alpha):
    return (int(round(color[0])), int(round(color[1])), int(round(color[2])), int(round(255 * clamp(alpha))))


RED_TOP, RED_BOTTOM = hexrgb("#ff6a4d"), hexrgb("#e0352f")


def logo_pixel(size):
    """The brand mark: a red rounded square with a white "Q" ring and its tail."""
    r = size * 0.25

    def pixel(x, y):
        cover = rounded_cover(x, y, size, size, r)
        c = mix(RED_TOP, RED_BOTTOM, (y + 0.5) / size)
        px, py = x + 0.5, y + 0.5
        stroke = size * 0.09
        ring = clamp(stroke / 2 + 0.5 - abs(math.hypot(px - size * 0.48, py - size * 0.47) - size * 0.22))
        tail = clamp(stroke / 2 + 0.5 - segment_dist(px, py, size * 0.58, size * 0.58, size * 0.74, size * 0.75))
        c = over(c, (255, 255, 255), max(ring, tail))
        return rgba(c, cover)
    return pixel


# Window background: a dark panel with rounded corners, a caption band, the brand mark in
# the upper area and a hairline above the status area.
BG_TOP, BG_BOTTOM = hexrgb("#22252c"), hexrgb("#181a1f")
CAPTION = hexrgb("#1b1d22")
BORDER = hexrgb("#31353d")
HAIRLINE = hexrgb("#2a2e35")
LOGO = 64
LOGO_X, LOGO_Y = (W - LOGO) // 2, 50 + (183 - 50 - LOGO) // 2
logo = logo_pixel(LOGO)


def background(x, y):
    outer = rounded_cover(x, y, W, H, 8)
    inner = rounded_cover(x - 1, y - 1, W - 2, H - 2, 7)
    c = CAPTION if y < 50 else mix(BG_TOP, BG_BOTTOM, (y - 50) / (H - 50))
    if y == 50:
        c = HAIRLINE
    if 0 <= x - LOGO_X < LOGO and 0 <= y - LOGO_Y < LOGO:
        lr, lg, lb, la = logo(x - LOGO_X, y - LOGO_Y)
        c = over(c, (lr, lg, lb), la / 255)
    # A soft glow under the mark.
    d = math.hypot(x + 0.5 - W / 2, y + 0.5 - (LOGO_Y + LOGO / 2))
    c = over(c, RED_BOTTOM, 0.10 * clamp(1 - d / 120) ** 2)
    c = over(BORDER, c, inner)
    return rgba(c, outer)


png("image/login_bg.png", W, H, background)


def frames(path, states, fw, fh, draw):
    png(path, fw * len(states), fh, lambda x, y: draw(x % fw, y, states[x // fw]))


GLYPH = hexrgb("#9aa1ab")
WHITE = (245, 246, 248)


def caption_button(glyph_cover):
    """Caption buttons, 3 states: a grey glyph; a rounded plate behind it when hovered or
    pressed (red for close)."""
    def draw(x, y, state):
        plate_color, glyph_color = state
        plate = rounded_cover(x - 3, y - 3, 24, 24, 5) if plate_color else 0.0
        g = glyph_cover(x + 0.5, y + 0.5)
        base = hexrgb(plate_color) if plate_color else glyph_color
        c = over(base, glyph_color, g)
        return rgba(c, max(plate, g))
    return draw


def cross(px, py):
    d = min(segment_dist(px, py, 10, 10, 20, 20), segment_dist(px, py, 20, 10, 10, 20))
    return clamp(1.5 - d)


def dash(px, py):
    return clamp(1.5 - segment_dist(px, py, 10, 15, 20, 15))


frames("image/close_btn.png", [(None, GLYPH), ("#e5484d", WHITE), ("#b83a3e", WHITE)], 30, 30,
       caption_button(cross))
frames("image/minimize.png", [(None, GLYPH), ("#343842", WHITE), ("#2a2d35", WHITE)], 30, 30,
       caption_button(dash))

# Progress rail and done part: nine-grid frames of 24 x 12 with 6-pixel round ends.
png("image/dx_bg.png", 24, 12, lambda x, y: rgba(hexrgb("#2c3038"), rounded_cover(x, y, 24, 12, 6)))
png("image/dx_pos.png", 24, 12,
    lambda x, y: rgba(mix(hexrgb("#ff7256"), hexrgb("#e23d33"), (y + 0.5) / 12), rounded_cover(x, y, 24, 12, 6)))

# Window icon, 32 and 16 pixels.
ico("image/QRSpirit.ico", [32, 16], logo_pixel)
