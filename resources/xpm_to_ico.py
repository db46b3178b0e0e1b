#!/usr/bin/env python3
"""Writes a Windows icon file from the application icon's XPM.

    python3 xpm_to_ico.py ostrix-editor.xpm ostrix-editor.ico

The icon holds the image at 16, 24, 32, 48, 64 and 128 pixels as 32-bit
bitmaps, each made from the XPM by averaging the pixels it covers (the
resource compiler of the Windows build takes it).  Colours named "None" are
transparent.
"""
import re
import struct
import sys

SIZES = (16, 24, 32, 48, 64, 128)


def read_xpm(path):
    with open(path, encoding="ascii") as f:
        strings = re.findall(r'"((?:[^"\\]|\\.)*)"', f.read())
    width, height, colours, per_pixel = (int(v) for v in strings[0].split()[:4])
    palette = {}
    for line in strings[1:1 + colours]:
        key, rest = line[:per_pixel], line[per_pixel:].split()
        value = rest[rest.index("c") + 1]
        if value.lower() == "none":
            palette[key] = (0, 0, 0, 0)
        elif value.startswith("#") and len(value) == 7:
            palette[key] = (int(value[1:3], 16), int(value[3:5], 16), int(value[5:7], 16), 255)
        else:
            raise ValueError("colour %r of %s is not #RRGGBB or None" % (value, path))
    rows = strings[1 + colours:1 + colours + height]
    pixels = [[palette[row[x * per_pixel:(x + 1) * per_pixel]] for x in range(width)] for row in rows]
    return width, height, pixels


def scaled(width, height, pixels, size):
    """RGBA rows of a size x size image: each target pixel is the average of
    the source area it covers, colour weighted by opacity."""
    out = []
    for ty in range(size):
        y0, y1 = ty * height / size, (ty + 1) * height / size
        row = []
        for tx in range(size):
            x0, x1 = tx * width / size, (tx + 1) * width / size
            acc = [0.0, 0.0, 0.0, 0.0]
            total = 0.0
            for sy in range(int(y0), min(height, int(y1 + 0.999999))):
                wy = min(y1, sy + 1) - max(y0, sy)
                for sx in range(int(x0), min(width, int(x1 + 0.999999))):
                    w = wy * (min(x1, sx + 1) - max(x0, sx))
                    if w <= 0:
                        continue
                    r, g, b, a = pixels[sy][sx]
                    acc[0] += r * a * w
                    acc[1] += g * a * w
                    acc[2] += b * a * w
                    acc[3] += a * w
                    total += w
            alpha = acc[3] / total if total else 0
            if acc[3]:
                colour = tuple(round(c / acc[3]) for c in acc[:3])
            else:
                colour = (0, 0, 0)
            row.append(colour + (round(alpha),))
        out.append(row)
    return out


def dib(rows, size):
    """A 32-bit BITMAPINFOHEADER image as an icon stores it: double height
    for the AND mask, rows bottom-up, BGRA."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colour + bytes(mask)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: xpm_to_ico.py IN.xpm OUT.ico")
    width, height, pixels = read_xpm(sys.argv[1])
    images = [dib(scaled(width, height, pixels, s), s) for s in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(sys.argv[2], "wb") as f:
        f.write(directory + b"".join(images))


if __name__ == "__main__":
    main()
