#!/usr/bin/env python3
"""Draws the program's tree images and application icon as XPM files.

Run from this folder: python3 make_images.py.  The XPM files it writes are
committed; the program includes them as C arrays.
"""
import math
import os
import struct
import zlib

W, B, G, L = "#FFFFFF", "#000000", "#808080", "#C0C0C0"


class Canvas:
    """A square image of `size` logical pixels drawn at `scale` device pixels each.

    Every primitive is rasterised at the device resolution (circles and lines
    are computed anew at each scale, not enlarged), and at scale 1 it gives
    exactly the pixels the 16 x 16 images have always had.
    """

    def __init__(self, size, background=W, scale=1):
        self.scale = scale
        self.size = int(size * scale + 0.5)
        self.px = [[background] * self.size for _ in range(self.size)]

    def _dev(self, v):  # the first device pixel of logical pixel v
        return math.floor(v * self.scale)

    def _put(self, x, y, c):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = c

    def set(self, x, y, c):
        for dy in range(self._dev(y), self._dev(y + 1)):
            for dx in range(self._dev(x), self._dev(x + 1)):
                self._put(dx, dy, c)

    def rect(self, x0, y0, x1, y1, c, fill=False):
        ox0, oy0, ox1, oy1 = self._dev(x0), self._dev(y0), self._dev(x1 + 1), self._dev(y1 + 1)
        ix0, iy0, ix1, iy1 = self._dev(x0 + 1), self._dev(y0 + 1), self._dev(x1), self._dev(y1)
        for y in range(oy0, oy1):
            for x in range(ox0, ox1):
                if fill or not (ix0 <= x < ix1 and iy0 <= y < iy1):
                    self._put(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        s = self.scale
        X0, Y0, X1, Y1 = ((v + 0.5) * s - 0.5 for v in (x0, y0, x1, y1))
        n = max(math.ceil(max(abs(X1 - X0), abs(Y1 - Y0))), 1)
        w = max(1, round(s))  # the pen: one logical pixel wide
        for i in range(n + 1):
            cx, cy = X0 + (X1 - X0) * i / n, Y0 + (Y1 - Y0) * i / n
            for dy in range(w):
                for dx in range(w):
                    self._put(round(cx - (w - 1) / 2) + dx, round(cy - (w - 1) / 2) + dy, c)

    def circle(self, cx, cy, r, c, fill=False, arc=None):
        """A ring one logical pixel wide, or a disc; arc=(from, to) in degrees
        (counter-clockwise from the right, y up) keeps a part of the ring."""
        for y in range(self.size):
            for x in range(self.size):
                u, v = (x + 0.5) / self.scale - 0.5, (y + 0.5) / self.scale - 0.5
                d = math.hypot(u - cx, v - cy)
                if arc and not arc[0] <= math.degrees(math.atan2(cy - v, u - cx)) % 360 <= arc[1]:
                    continue
                if (fill and d <= r + 0.3) or (not fill and abs(d - r) < 0.5):
                    self._put(x, y, c)

    def xpm(self, name):
        colours = sorted({c for row in self.px for c in row})
        chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
        if len(colours) > len(chars):
            raise SystemExit("too many colours")
        key = {c: chars[i] for i, c in enumerate(colours)}
        lines = [f'"{self.size} {self.size} {len(colours)} 1",']
        lines += [f'"{key[c]} c {c}",' for c in colours]
        lines += ['"' + "".join(key[c] for c in row) + '",' for row in self.px]
        lines[-1] = lines[-1].rstrip(",")
        body = "\n".join(lines)
        return f"/* XPM */\nstatic const char* const {name}_xpm[] = {{\n{body}\n}};\n"

    def png(self, path):
        """The image as an 8-bit RGB PNG (for the desktop's icon theme)."""
        raw = b"".join(b"\0" + b"".join(bytes.fromhex(c[1:]) for c in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.size, self.size, 8, 2, 0, 0, 0)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                    chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


FONT = {  # 3 x 5 letters
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "C": ["###", "#..", "#..", "#..", "###"],
    "P": ["###", "#.#", "###", "#..", "#.."],
    "U": ["#.#", "#.#", "#.#", "#.#", "###"],
    "D": ["##.", "#.#", "#.#", "#.#", "##."],
}


def text(cv, x, y, s, c=B):
    for ch in s:
        for r, row in enumerate(FONT[ch]):
            for k, p in enumerate(row):
                if p == "#":
                    cv.set(x + k, y + r, c)
        x += 4


def box_front(cv, scale=1):
    s = scale
    cv.rect(1 * s, 0, 14 * s + s - 1, 16 * s - 1, "#D02020", fill=True)
    cv.rect(1 * s, 0, 14 * s + s - 1, 16 * s - 1, "#801010")
    for i, colour in enumerate(("#20C020", "#F0E020", "#2040F0")):
        cv.rect(3 * s, (2 + 3 * i) * s, 4 * s + s - 1, (3 + 3 * i) * s + s - 1, colour, fill=True)
    cv.rect(7 * s, 1 * s, 7 * s + s - 1, 14 * s + s - 1, W, fill=True)
    cv.rect(10 * s, 11 * s, 12 * s + s - 1, 13 * s + s - 1, B, fill=True)


def wave(cv):
    """The analog images' sine wave: one pixel per column at 1x, a line above it."""
    points = [(x, round(7 - 3 * math.sin((x - 6) * math.pi / 4.5))) for x in range(6, 16)]
    if cv.scale == 1:
        for x, y in points:
            cv.set(x, y, B)
        return
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        cv.line(x0, y0, x1, y1, B)


def images(scale=1):
    out = []
    # 0 box node
    cv = Canvas(16, scale=scale); box_front(cv); out.append(cv)
    # 1 circular socket (front): ring and five contact holes in a half circle
    cv = Canvas(16, scale=scale); cv.circle(7.5, 7.5, 7, B); cv.circle(7.5, 7.5, 6, L, fill=True)
    for a in (200, 250, 270, 290, 340):
        r = math.radians(a); cv.set(round(7.5 + 3.6 * math.cos(r)), round(7.5 - 3.6 * math.sin(r) * -1), B)
    cv.rect(6, 12, 9, 13, B, fill=True); out.append(cv)
    # 2 circular connector with pins
    cv = Canvas(16, scale=scale); cv.circle(7.5, 7.5, 7, B); cv.circle(7.5, 7.5, 5, G)
    for x, y in ((5, 6), (10, 6), (7, 10)):
        cv.rect(x, y, x + 1, y + 1, B, fill=True)
    out.append(cv)
    # 3 trapezoid serial connector
    cv = Canvas(16, scale=scale); cv.line(0, 4, 15, 4, B); cv.line(2, 11, 13, 11, B)
    cv.line(0, 4, 2, 11, B); cv.line(15, 4, 13, 11, B)
    for x in (3, 6, 9, 12): cv.set(x, 6, B)
    for x in (4, 7, 10): cv.set(x + 1, 9, B)
    out.append(cv)
    # 4 "TCP" over "UDP"
    cv = Canvas(16, scale=scale); text(cv, 2, 1, "TCP"); text(cv, 2, 9, "UDP"); out.append(cv)
    # 5 square with both diagonals (empty slot)
    cv = Canvas(16, scale=scale); cv.rect(1, 1, 14, 14, B); cv.line(1, 1, 14, 14, B); cv.line(14, 1, 1, 14, B)
    out.append(cv)
    # 6 push-button contact: a bar above two terminals
    cv = Canvas(16, scale=scale); cv.line(3, 5, 12, 5, B); cv.line(7, 2, 7, 5, B); cv.line(8, 2, 8, 5, B)
    cv.line(0, 10, 4, 10, B); cv.line(11, 10, 15, 10, B); cv.circle(5, 10, 1, G); cv.circle(10, 10, 1, G)
    out.append(cv)
    # 7 switch contact: a slanted line between two terminals
    cv = Canvas(16, scale=scale); cv.line(0, 11, 3, 11, B); cv.line(12, 11, 15, 11, B)
    cv.circle(4, 11, 1, G); cv.circle(11, 11, 1, G); cv.line(5, 10, 12, 4, B); out.append(cv)
    # 8 analog input: right-pointing arrow head, then a wave
    cv = Canvas(16, scale=scale); cv.line(0, 4, 4, 7, B); cv.line(0, 10, 4, 7, B)
    wave(cv)
    out.append(cv)
    # 9 analog output: left-pointing arrow head, then the same wave
    cv = Canvas(16, scale=scale); cv.line(4, 4, 0, 7, B); cv.line(4, 10, 0, 7, B)
    wave(cv)
    out.append(cv)
    # 10 three computers linked by lines
    cv = Canvas(16, scale=scale)
    for x0, y0 in ((5, 0), (0, 10), (10, 10)):
        cv.rect(x0, y0, x0 + 5, y0 + 3, B); cv.rect(x0 + 1, y0 + 1, x0 + 4, y0 + 2, G, fill=True)
        cv.line(x0 + 1, y0 + 5, x0 + 4, y0 + 5, B)
    cv.line(7, 6, 7, 8, B); cv.line(3, 8, 12, 8, B); cv.line(3, 8, 3, 9, B); cv.line(12, 8, 12, 9, B)
    out.append(cv)
    return out


def icon():
    cv = Canvas(128, "#F0F0F0")
    box_front(cv, 8)
    return cv


def small_icon(px):
    """The application icon drawn at px x px (16 to 64) for the window's icon set."""
    cv = Canvas(16, "#F0F0F0", px / 16)
    box_front(cv)
    return cv


ICON_SIZES = (16, 24, 32, 48, 64)


def lamp(colour, scale):
    """The digital I/O lamp at 1.5x and 2x (the 19 x 19 one is lamp_on/off.xpm)."""
    cv = Canvas(19, "#F0F0F0", scale)
    cv.circle(9, 9, 7.5, "#C0C0C0")
    cv.circle(9, 9, 6.6, colour, fill=True)
    cv.circle(9, 9, 4.6, "#808080", arc=(105, 190))  # the gleam, upper left
    return cv


# The scales of the high-DPI sets: 1.5x and 2x, each drawn at its own size.
SCALES = ((1.5, "24"), (2, "32"))
LAMP_SCALES = ((1.5, "29"), (2, "38"))

if __name__ == "__main__":
    names = ["tree_box", "tree_midi", "tree_dmx", "tree_serial", "tree_tcpudp", "tree_empty_slot",
             "tree_digital_in", "tree_digital_out", "tree_analog_in", "tree_analog_out", "tree_network"]
    with open("tree_images.xpm", "w") as f:
        f.write("/* Device tree images, 16 x 16, in image-list order. */\n")
        for n, cv in zip(names, images()):
            f.write(cv.xpm(n))
    with open("tree_images_hidpi.xpm", "w") as f:
        f.write("/* Device tree images at 1.5x (24 x 24) and 2x (32 x 32), in image-list order. */\n")
        for scale, px in SCALES:
            for n, cv in zip(names, images(scale)):
                f.write(cv.xpm(f"{n}_{px}"))
    with open("lamp_hidpi.xpm", "w") as f:
        f.write("/* Lamps at 1.5x (29 x 29) and 2x (38 x 38). */\n")
        for scale, px in LAMP_SCALES:
            f.write(lamp("#ED1C24", scale).xpm(f"lamp_on_{px}"))
            f.write(lamp("#004040", scale).xpm(f"lamp_off_{px}"))
    with open("app_icon.xpm", "w") as f:
        f.write(icon().xpm("ostrix_editor"))
    with open("app_icon_sizes.xpm", "w") as f:
        f.write("/* The application icon at 16 to 64 pixels, beside the 128 one of app_icon.xpm. */\n")
        for px in ICON_SIZES:
            f.write(small_icon(px).xpm(f"ostrix_editor_{px}"))
    # The desktop's icon theme: the same pictures as PNG files at each size.
    for px in ICON_SIZES:
        small_icon(px).png(f"icons/hicolor/{px}x{px}/apps/ostrix-editor.png")
    icon().png("icons/hicolor/128x128/apps/ostrix-editor.png")
