#!/usr/bin/env python3
"""Draws the gallery's skin images (PNG, RGBA) with anti-aliased shapes; no dependencies.
Run from this folder: ./make_images.py"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from image_kit import hexrgb, png, segment_dist  # noqa: E402


def rounded_cover(x, y, w, h, r):
    """Coverage (0..1) of pixel (x, y) by a w x h rounded rectangle at the origin."""
    px, py = x + 0.5, y + 0.5
    cx = min(max(px, r), w - r)
    cy = min(max(py, r), h - r)
    d = math.hypot(px - cx, py - cy)
    return max(0.0, min(1.0, r - d + 0.5)) if r > 0 else 1.0


def frames(path, colors, fw, fh, draw, vertical=False):
    n = len(colors)
    w, h = (fw, fh * n) if vertical else (fw * n, fh)
    def pixel(x, y):
        i = y // fh if vertical else x // fw
        return draw(x % fw, y % fh, colors[i])
    png(path, w, h, pixel)


def solid(color, cover):
    r, g, b = hexrgb(color)
    return (r, g, b, int(round(255 * cover)))


# Push button, 4 states.
frames("image/btn_blue.png", ["#3d8fe0", "#58a3ee", "#2c71b6", "#7d8a99"], 80, 28,
       lambda x, y, c: solid(c, rounded_cover(x, y, 80, 28, 4)))

# Close button, 3 states: a light cross, on a red disc when hovered or pressed.
def close(x, y, c):
    px, py = x + 0.5, y + 0.5
    d = min(segment_dist(px, py, 8, 8, 16, 16), segment_dist(px, py, 16, 8, 8, 16))
    cross = max(0.0, min(1.0, 1.6 - d))
    bg = hexrgb(c) if c != "#000000" else None
    disc = rounded_cover(x, y, 24, 24, 12) if bg else 0.0
    fr, fg, fb = (240, 240, 240)
    if not bg:
        return (fr, fg, fb, int(255 * cross))
    r = bg[0] * (1 - cross) + fr * cross
    g = bg[1] * (1 - cross) + fg * cross
    b = bg[2] * (1 - cross) + fb * cross
    return (int(r), int(g), int(b), int(255 * max(disc, cross)))
frames("image/close_btn.png", ["#000000", "#d0463b", "#a8362d"], 24, 24, close)

# Vertical scrollbar: 4 columns (states) x 2 rows (thumb, rail), 8 x 32 cells.
def vscroll(x, y):
    col, row = x // 8, y // 32
    cx, cy = x % 8, y % 32
    if row == 0:
        c = ["#5b6069", "#7a808a", "#9aa1ab", "#3c4046"][col]
        return solid(c, rounded_cover(cx - 1, cy, 6, 32, 3) if 1 <= cx < 7 else 0.0)
    if col == 0:
        return solid("#2a2d33", 1.0 if 2 <= cx < 6 else 0.0)
    return (0, 0, 0, 0)
png("image/vscrollbar.png", 32, 64, vscroll)

# Slider thumb: 4 frames, 14 x 14 discs.
def thumb(x, y, c):
    cover = max(0.0, min(1.0, 6.5 - math.hypot(x + 0.5 - 7, y + 0.5 - 7) + 0.5))
    ring = max(0.0, min(1.0, 1.2 - abs(math.hypot(x + 0.5 - 7, y + 0.5 - 7) - 5.8)))
    r, g, b = hexrgb(c)
    r = int(r * (1 - ring) + 208 * ring)
    g = int(g * (1 - ring) + 70 * ring)
    b = int(b * (1 - ring) + 59 * ring)
    return (r, g, b, int(255 * cover))
frames("image/slider_thumb.png", ["#ffffff", "#ffe3df", "#f4b3ab", "#b8bcc2"], 14, 14, thumb)

# Notification dot.
png("image/dot.png", 8, 8,
    lambda x, y: solid("#ff3b30", max(0.0, min(1.0, 4.0 - math.hypot(x + 0.5 - 4, y + 0.5 - 4) + 0.5))))

# Tab icons, 2 frames of 16 x 16: a speech bubble and two linked rings.
def tab_icon(x, y, c):
    px, py = x + 0.5, y + 0.5
    if c == "bubble":
        body = rounded_cover(x - 1, y - 2, 14, 10, 3) if 1 <= x < 15 and 2 <= y < 12 else 0.0
        tail = 1.0 if (4 <= x < 8 and 12 <= y < 15 and x - 4 <= 14 - y) else 0.0
        return solid("#c9ced6", max(body, tail))
    d1 = abs(math.hypot(px - 6, py - 8) - 4)
    d2 = abs(math.hypot(px - 10, py - 8) - 4)
    return solid("#c9ced6", max(0.0, min(1.0, 1.3 - min(d1, d2))))
frames("image/tab_icons.png", ["bubble", "rings"], 16, 16, tab_icon)

# Progress rail and done part (nine-grid frames, 20 x 12).
png("image/progress_bg.png", 20, 12, lambda x, y: solid("#3a3e45", rounded_cover(x, y, 20, 12, 6)))
png("image/progress_pos.png", 20, 12, lambda x, y: solid("#d0463b", rounded_cover(x, y, 20, 12, 6)))

# Smiley for the chat view.
def smiley(x, y):
    px, py = x + 0.5, y + 0.5
    face = max(0.0, min(1.0, 9.5 - math.hypot(px - 10, py - 10) + 0.5))
    eye = min(math.hypot(px - 7, py - 8), math.hypot(px - 13, py - 8)) < 1.6
    mouth = abs(math.hypot(px - 10, py - 10) - 5.0) < 0.9 and py > 11.5
    if face > 0 and (eye or mouth):
        return (90, 60, 10, int(255 * face))
    return solid("#ffcc33", face)
png("image/smile.png", 20, 20, smiley)

# Window icon.
png("image/logo.png", 32, 32, lambda x, y: solid("#d0463b", rounded_cover(x, y, 32, 32, 7)))
