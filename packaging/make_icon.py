#!/usr/bin/env python3
"""Draws the program's icon: the Windows .ico file, and the PNG and SVG files
of the Linux desktop.

The picture: a shogi piece in light wood with a dark rim, carrying three
lines of ink, the game record it turns into. Drawn from geometry at every
size, smoothed by sampling each pixel on a grid; the SVG file is the same
geometry as shapes.

    make_icon.py OUTPUT.ico          every size Windows asks for (16 to 256)
    make_icon.py OUTPUT.png SIZE     one square image of SIZE pixels
    make_icon.py OUTPUT.svg          the scalable picture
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


def inset_outline(distance):
    """The piece's outline moved inwards by `distance` (the piece is convex):
    each corner where the two neighbouring edges, moved inwards, meet."""
    lines = []
    for i, (ax, ay) in enumerate(PIECE):
        bx, by = PIECE[(i + 1) % len(PIECE)]
        ex, ey = bx - ax, by - ay
        length = (ex * ex + ey * ey) ** 0.5
        nx, ny = -ey / length, ex / length  # the inward normal
        lines.append((nx, ny, nx * ax + ny * ay + distance))  # n . p = c
    corners = []
    for i in range(len(lines)):
        n1x, n1y, c1 = lines[i - 1]
        n2x, n2y, c2 = lines[i]
        det = n1x * n2y - n1y * n2x
        corners.append(((c1 * n2y - c2 * n1y) / det, (n1x * c2 - n2x * c1) / det))
    return corners


def svg_file(side=256):
    def points(outline):
        return ' '.join(f'{x * side:.3f},{y * side:.3f}' for x, y in outline)

    def colour(rgb):
        return '#%02x%02x%02x' % rgb

    rects = ''.join(
        f'  <rect x="{left * side:.3f}" y="{top * side:.3f}" width="{(right - left) * side:.3f}" '
        f'height="{(bottom - top) * side:.3f}" fill="{colour(INK_COLOUR)}"/>\n'
        for left, top, right, bottom in LINES)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{side}" height="{side}" '
            f'viewBox="0 0 {side} {side}">\n'
            f'  <defs>\n'
            f'    <linearGradient id="wood" gradientUnits="userSpaceOnUse" x1="0" '
            f'y1="{0.05 * side:.3f}" x2="0" y2="{0.95 * side:.3f}">\n'
            f'      <stop offset="0" stop-color="{colour(WOOD_TOP)}"/>\n'
            f'      <stop offset="1" stop-color="{colour(WOOD_FOOT)}"/>\n'
            f'    </linearGradient>\n'
            f'  </defs>\n'
            f'  <polygon points="{points(PIECE)}" fill="{colour(RIM_COLOUR)}"/>\n'
            f'  <polygon points="{points(inset_outline(RIM))}" fill="url(#wood)"/>\n'
            f'{rects}'
            f'</svg>\n').encode()


def main():
    arguments = sys.argv[1:]
    usage = 'usage: make_icon.py OUTPUT.ico | OUTPUT.png SIZE | OUTPUT.svg'
    if not arguments:
        sys.exit(usage)
    output = arguments[0]
    if output.endswith('.ico') and len(arguments) == 1:
        data = icon_file()
    elif output.endswith('.svg') and len(arguments) == 1:
        data = svg_file()
    elif output.endswith('.png') and len(arguments) == 2 and arguments[1].isdigit():
        data = as_png(render(int(arguments[1])))
    else:
        sys.exit(usage)
    with open(output, 'wb') as out:
        out.write(data)


if __name__ == '__main__':
    main()
