#!/usr/bin/env python3
"""Draws the assistant's images (PNG, RGBA) with anti-aliased shapes; no dependencies.
Run from this folder: ./make_images.py"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from image_kit import clamp, hexrgb, png, rounded_cover, segment_dist  # noqa: E402


def disc(x, y, cx, cy, r):
    return clamp(r - math.hypot(x + 0.5 - cx, y + 0.5 - cy) + 0.5)


def mix(a, b, t):
    return tuple(int(round(a[i] * (1 - t) + b[i] * t)) for i in range(3))


def over(base, color, cover):
    """`color` (rgb) with coverage `cover` over `base` (rgba)."""
    if cover <= 0:
        return base
    a0 = base[3] / 255.0
    a = cover + a0 * (1 - cover)
    if a <= 0:
        return (0, 0, 0, 0)
    rgb = [(color[i] * cover + base[i] * a0 * (1 - cover)) / a for i in range(3)]
    return (int(round(rgb[0])), int(round(rgb[1])), int(round(rgb[2])), int(round(a * 255)))


def frames(path, states, fw, fh, draw, vertical=False):
    n = len(states)
    w, h = (fw, fh * n) if vertical else (fw * n, fh)
    def pixel(x, y):
        i = y // fh if vertical else x // fw
        return draw(x % fw, y % fh, states[i])
    png(path, w, h, pixel)


ACCENT = hexrgb("#ff4f5e")        # brand coral red
ACCENT_2 = hexrgb("#ff8a3d")      # warm orange for gradients
BG_TOP = hexrgb("#20232a")
BG_BOTTOM = hexrgb("#14161a")


# The program icon: a rounded square in the brand gradient with a white chat bubble.
def logo(size):
    s = size / 64.0
    def pixel(x, y):
        base = (0, 0, 0, 0)
        t = clamp((x + y) / (2.0 * size))
        body = rounded_cover(x, y, size, size, 14 * s)
        base = over(base, mix(ACCENT, ACCENT_2, t), body)
        bubble = rounded_cover(x - 12 * s, y - 15 * s, 40 * s, 28 * s, 9 * s)
        px, py = (x + 0.5) / s, (y + 0.5) / s
        tail = 1.0 if (20 <= px <= 30 and 42 <= py <= 51 and (px - 20) >= (py - 42) * 0.9) else 0.0
        base = over(base, (255, 255, 255), max(bubble, tail) * body)
        for cx in (22, 32, 42):
            base = over(base, mix(ACCENT, ACCENT_2, 0.4), disc(x, y, cx * s, 29 * s, 3.2 * s))
        return base
    return pixel
png("image/logo.png", 64, 64, logo(64))
png("image/logo_small.png", 24, 24, logo(24))


# Padlocks, 3 states (normal, hover, pushed), 22 x 22: closed (the window is fixed)
# and open (click to fix).
def padlock(closed):
    def draw(x, y, c):
        col = hexrgb(c)
        base = (0, 0, 0, 0)
        body = rounded_cover(x - 5, y - 10, 12, 9, 2)
        px, py = x + 0.5, y + 0.5
        # Shackle: a half ring above the body; open locks lift and swing its right leg.
        cx, cy, r = 11.0, 9.0, 3.8
        if closed:
            ring = clamp(1.1 - abs(math.hypot(px - cx, py - cy) - r)) if py <= cy else 0.0
            legs = max(clamp(1.1 - abs(px - (cx - r))), clamp(1.1 - abs(px - (cx + r)))) \
                if cy <= py <= 10.5 else 0.0
        else:
            cy2 = cy - 2
            ring = clamp(1.1 - abs(math.hypot(px - cx, py - cy2) - r)) if py <= cy2 else 0.0
            legs = clamp(1.1 - abs(px - (cx - r))) if cy2 <= py <= 10.5 else 0.0
        base = over(base, col, max(ring, legs))
        base = over(base, col, body)
        base = over(base, hexrgb("#1b1d22"), disc(x, y, 11, 14.2, 1.3) * body)
        return base
    return draw
frames("image/btn_lock.png", ["#ff6b76", "#ff8f98", "#e0505b"], 22, 22, padlock(True))
frames("image/btn_unlock.png", ["#9aa1ab", "#e6e8eb", "#7c838d"], 22, 22, padlock(False))


# Close button, 3 states: a light cross, on a red disc when hovered or pressed.
def close(x, y, c):
    px, py = x + 0.5, y + 0.5
    d = min(segment_dist(px, py, 8, 8, 16, 16), segment_dist(px, py, 16, 8, 8, 16))
    cross = clamp(1.6 - d)
    base = (0, 0, 0, 0)
    if c != "none":
        base = over(base, hexrgb(c), rounded_cover(x, y, 24, 24, 12))
    return over(base, (236, 238, 241), cross)
frames("image/btn_close.png", ["none", "#e5484d", "#b93a3e"], 24, 24, close)


# Push buttons, 4 states (normal, hover, pushed, disabled), with a soft top highlight.
def button(w, h, r):
    def draw(x, y, c):
        col = hexrgb(c)
        cover = rounded_cover(x, y, w, h, r)
        shade = mix(col, (255, 255, 255), 0.10 * (1 - y / h))
        return (shade[0], shade[1], shade[2], int(round(255 * cover)))
    return draw
frames("image/btn_accent.png", ["#f0444f", "#ff5d67", "#cc3540", "#6b7079"], 120, 36, button(120, 36, 6))
frames("image/btn_send.png", ["#f0444f", "#ff5d67", "#cc3540", "#4a4f57"], 56, 28, button(56, 28, 5))
frames("image/btn_ghost.png", ["#353941", "#40454e", "#2b2f35", "#2b2f35"], 120, 36, button(120, 36, 6))


# Vertical scrollbar: 4 columns (states) x 2 rows (thumb, rail), 8 x 32 cells.
def vscroll(x, y):
    col, row = x // 8, y // 32
    cx, cy = x % 8, y % 32
    if row == 0:
        c = hexrgb(["#4a4f58", "#646a75", "#7c838e", "#33373d"][col])
        cover = rounded_cover(cx - 2, cy, 4, 32, 2) if 2 <= cx < 6 else 0.0
        return (c[0], c[1], c[2], int(255 * cover))
    return (0, 0, 0, 0)
png("image/vscrollbar.png", 32, 64, vscroll)


# Slider thumb: 4 frames, 16 x 16 discs with an accent ring.
def thumb(x, y, c):
    base = over((0, 0, 0, 0), hexrgb(c), disc(x, y, 8, 8, 7))
    ring = clamp(1.2 - abs(math.hypot(x + 0.5 - 8, y + 0.5 - 8) - 6.2))
    return over(base, ACCENT, ring * disc(x, y, 8, 8, 7.5))
frames("image/slider_thumb.png", ["#ffffff", "#ffe5e7", "#ffc2c7", "#9aa1ab"], 16, 16, thumb)


# Notification dot of the second tab.
png("image/dot.png", 8, 8, lambda x, y: over((0, 0, 0, 0), ACCENT, disc(x, y, 4, 4, 3.6)))

# Live-status lamp, 2 frames of 10 x 10: off air (grey) and on air (red).
frames("image/status.png", ["#5d636c", "#ff4f5e"], 10, 10,
       lambda x, y, c: over((0, 0, 0, 0), hexrgb(c), disc(x, y, 5, 5, 4)))


# Tab icons, 2 frames of 16 x 16: a speech bubble and two linked rings.
def tab_icon(x, y, c):
    px, py = x + 0.5, y + 0.5
    col = (201, 206, 214)
    if c == "bubble":
        body = rounded_cover(x - 1, y - 2, 14, 10, 3)
        tail = 1.0 if (4 <= x < 8 and 12 <= y < 15 and x - 4 <= 14 - y) else 0.0
        return over((0, 0, 0, 0), col, max(body, tail))
    d1 = abs(math.hypot(px - 6, py - 8) - 4)
    d2 = abs(math.hypot(px - 10, py - 8) - 4)
    return over((0, 0, 0, 0), col, clamp(1.3 - min(d1, d2)))
frames("image/tab_icons.png", ["bubble", "rings"], 16, 16, tab_icon)


# Tab background, 3 states (normal, hover, selected) of 170 x 34: the selected tab has
# an accent bar along its bottom.
def tab_bg(x, y, c):
    if c == "normal":
        return BG_TOP + (255,)
    if c == "hover":
        return hexrgb("#272a31") + (255,)
    if y >= 31 and 40 <= x < 130:
        return ACCENT + (255,)
    return hexrgb("#252830") + (255,)
frames("image/tab_bg.png", ["normal", "hover", "selected"], 170, 34, tab_bg)


# Window backgrounds: a vertical gradient with a lighter header band and a 1-pixel
# highlight under it.
def window_bg(w, h, header):
    def pixel(x, y):
        if y < header:
            c = mix(hexrgb("#262a32"), hexrgb("#1f2229"), y / header)
        elif y == header:
            c = hexrgb("#30343c")
        else:
            c = mix(BG_TOP, BG_BOTTOM, (y - header) / (h - header))
        return c + (255,)
    return pixel
png("image/barrage_bg.png", 340, 762, window_bg(340, 762, 38))
png("image/setting_bg.png", 480, 350, window_bg(480, 350, 44))


# Login background: a brand gradient band behind the logo, dark below.
def login_bg(x, y):
    band = 118
    if y < band:
        t = clamp(x / 436.0)
        c = mix(mix(hexrgb("#c93a47"), hexrgb("#d86a36"), t), BG_TOP, (y / band) ** 1.6)
    else:
        c = mix(BG_TOP, BG_BOTTOM, (y - band) / (336 - band))
    return c + (255,)
png("image/login_bg.png", 436, 336, login_bg)


# Input frame for edits: 2 states (normal, focused) of 40 x 36, nine-grid.
def input_frame(x, y, c):
    border = hexrgb(c)
    outer = rounded_cover(x, y, 40, 36, 6)
    inner = rounded_cover(x - 1, y - 1, 38, 34, 5)
    base = over((0, 0, 0, 0), border, outer)
    return over(base, hexrgb("#15171b"), inner)
frames("image/input.png", ["#3a3f47", "#ff4f5e"], 40, 36, input_frame)
