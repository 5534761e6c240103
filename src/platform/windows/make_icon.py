#!/usr/bin/env python3
"""Draws the program's icon and writes it as a Windows .ico file.

The picture: a shogi piece in light wood with a dark rim, carrying three
lines of ink, the game record it turns into. Drawn from geometry at every
size (16 to 256 pixels), smoothed by sampling each pixel on a grid.

    make_icon.py OUTPUT.ico
"""

import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 256)
SAMPLES = 4  # per pixel and axis

# The piece, in units of the icon's side: point up, wider at the foot.
PIECE = ((0.50, 0.05), (0.80, 0.22), (0.90, 0.95), (0.10, 0.95), (0.20, 0.22))
RIM = 0.055
# Ink lines: (left, top, right, bottom).
LINES = ((0.33, 0.40, 0.67, 0.48), (0.28, 0.56, 0.72, 0.64), (0.26, 0.72, 0.62, 0.80))

RIM_COLOUR = (74, 44, 20)
INK_COLOUR = (28, 22, 18)
WOOD_TOP = (250, 222, 160)
WOOD_FOOT = (214, 168, 96)


def edge_distance(x, y):
    """Distance from (x, y) to the piece's outline, negative outside."""
    smallest = None
    for i, (ax, ay) in enumerate(PIECE):
        bx, by = PIECE[(i + 1) % len(PIECE)]
        ex, ey = bx - ax, by - ay
        length = (ex * ex + ey * ey) ** 0.5
        # The outline runs clockwise on screen (y grows downwards).
        signed = ((y - ay) * ex - (x - ax) * ey) / length
        smallest = signed if smallest is None else min(smallest, signed)
    return smallest


def colour_at(x, y):
    """RGBA of one sample point, or None outside the piece."""
    distance = edge_distance(x, y)
    if distance < 0:
        return None
    if distance < RIM:
        return RIM_COLOUR
    for left, top, right, bottom in LINES:
        if left <= x <= right and top <= y <= bottom:
            return INK_COLOUR
    t = min(max((y - 0.05) / 0.9, 0.0), 1.0)
    return tuple(round(a + (b - a) * t) for a, b in zip(WOOD_TOP, WOOD_FOOT))


def render(size):
    """Rows of (r, g, b, a), top row first."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            total = [0, 0, 0]
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour = colour_at((px + (sx + 0.5) / SAMPLES) / size,
                                       (py + (sy + 0.5) / SAMPLES) / size)
                    if colour is not None:
                        covered += 1
                        for k in range(3):
                            total[k] += colour[k]
            if covered == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(c / covered) for c in total) +
                           (round(255 * covered / SAMPLES ** 2),))
        rows.append(row)
    return rows


def as_bitmap(rows):
    """A 32-bit DIB with its (empty) AND mask, as an .ico entry holds it."""
    size = len(rows)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b''.join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_row * size)


def as_png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))

    size = len(rows)
    raw = b''.join(b'\x00' + bytes(v for pixel in row for v in pixel) for row in rows)
    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def icon_file():
    images = []
    for size in SIZES:
        rows = render(size)
        images.append((size, as_png(rows) if size >= 256 else as_bitmap(rows)))
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b''
    for size, data in images:
        side = 0 if size >= 256 else size
        entries += struct.pack('<BBBBHHII', side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return directory + entries + b''.join(data for _, data in images)


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: make_icon.py OUTPUT.ico')
    with open(sys.argv[1], 'wb') as out:
        out.write(icon_file())


if __name__ == '__main__':
    main()
