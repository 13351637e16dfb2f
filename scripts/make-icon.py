#!/usr/bin/env python3
"""Draws Gorvane's application icon and writes it as a Windows .ico file.

The artwork is a red map pin on a blue rounded square, with a white track
line that runs up to the pin's tip. Every shape is a signed distance field,
so each size is drawn from the same geometry with smooth edges.

The file holds 13 images, in this order:
  48, 32, 24, 16 px at 4 bits per pixel (16 colours, bitmap)
  48, 32, 24, 16 px at 8 bits per pixel (256 colours, bitmap)
  256 px at 32 bits per pixel (PNG)
  48, 32, 24, 16 px at 32 bits per pixel with alpha (bitmap)

Only the standard library is used, and the output depends on nothing but
this script (and zlib's output at level 9, which does not vary between the
zlib releases we build with), so running it again gives the same bytes.

    make-icon.py [OUTPUT]     write the icon (default: shell/resources/Gorvane.ico)
    make-icon.py --check      exit 1 if the checked-in icon differs from a fresh one
"""

import math
import struct
import sys
import zlib
from pathlib import Path

DEFAULT_OUTPUT = Path(__file__).resolve().parent.parent / "shell" / "resources" / "Gorvane.ico"

# (size in pixels, bits per pixel, stored as PNG), in file order.
LAYOUT = [
    (48, 4, False), (32, 4, False), (24, 4, False), (16, 4, False),
    (48, 8, False), (32, 8, False), (24, 8, False), (16, 8, False),
    (256, 32, True),
    (48, 32, False), (32, 32, False), (24, 32, False), (16, 32, False),
]

# ---------------------------------------------------------------------------
# Artwork. Geometry is in units of the icon's edge (0..1, y pointing down).

BACK_TOP = (66, 153, 235)
BACK_BOTTOM = (23, 84, 178)
BACK_EDGE = (14, 56, 128)
TRACK = (255, 255, 255)
PIN = (229, 57, 53)
PIN_EDGE = (140, 22, 22)
PIN_HOLE = (255, 255, 255)

SQUARE_INSET = 0.035
SQUARE_RADIUS = 0.19
TRACK_POINTS = [(0.17, 0.30), (0.37, 0.43), (0.25, 0.62), (0.45, 0.78), (0.655, 0.80)]
TRACK_WIDTH = 0.065
TRACK_START_RADIUS = 0.055
PIN_CENTRE = (0.655, 0.37)
PIN_RADIUS = 0.195
PIN_TIP_RADIUS = 0.015
PIN_HOLE_RADIUS = 0.075


def sd_rounded_square(x, y, inset, radius):
    """Distance to a square inset from the unit square, with rounded corners."""
    half = 0.5 - inset - radius
    qx = abs(x - 0.5) - half
    qy = abs(y - 0.5) - half
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def sd_segment(x, y, ax, ay, bx, by):
    """Distance to the segment a-b."""
    px, py = x - ax, y - ay
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - dx * t, py - dy * t)


def sd_pin(x, y):
    """Distance to a map pin: a round head narrowing down to a small tip.

    A circle and a smaller circle joined by their common tangents, with the
    axis pointing straight down from the head to the tip."""
    cx, cy = PIN_CENTRE
    tip_y = TRACK_POINTS[-1][1] - PIN_TIP_RADIUS
    h = tip_y - cy
    r1, r2 = PIN_RADIUS, PIN_TIP_RADIUS
    px, py = abs(x - cx), y - cy
    b = (r1 - r2) / h
    a = math.sqrt(1.0 - b * b)
    k = -b * px + a * py
    if k < 0.0:
        return math.hypot(px, py) - r1
    if k > a * h:
        return math.hypot(px, py - h) - r2
    return a * px + b * py - r1


def coverage(distance_px):
    """Share of a pixel covered by a shape whose edge is distance_px away."""
    return max(0.0, min(1.0, 0.5 - distance_px))


def over(dst, colour, alpha):
    """Paints colour with the given alpha over dst (straight RGBA floats)."""
    if alpha <= 0.0:
        return dst
    r, g, b, a = dst
    out_a = alpha + a * (1.0 - alpha)
    keep = a * (1.0 - alpha)
    return (
        (colour[0] * alpha + r * keep) / out_a,
        (colour[1] * alpha + g * keep) / out_a,
        (colour[2] * alpha + b * keep) / out_a,
        out_a,
    )


def lerp(c0, c1, t):
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


def render(size):
    """Draws the icon at size x size pixels; returns rows of (r, g, b, a) bytes, top row first."""
    s = float(size)
    # Small sizes keep lines at least this many pixels wide, and drop the fine edges.
    track_half = max(TRACK_WIDTH * s, 1.4) / 2.0 / s
    start_radius = max(TRACK_START_RADIUS * s, 1.3) / s
    edge = 1.0 / s if size >= 24 else 0.0
    pin_edge = max(0.018 * s, 1.0) / s if size >= 24 else 0.0
    hole_radius = max(PIN_HOLE_RADIUS * s, 1.2) / s
    rows = []
    for j in range(size):
        y = (j + 0.5) / s
        row = []
        for i in range(size):
            x = (i + 0.5) / s
            px = (0.0, 0.0, 0.0, 0.0)
            d_square = sd_rounded_square(x, y, SQUARE_INSET, SQUARE_RADIUS)
            if d_square * s < 0.5:
                back = lerp(BACK_TOP, BACK_BOTTOM, y)
                if edge:
                    px = over(px, BACK_EDGE, coverage(d_square * s))
                    px = over(px, back, coverage((d_square + edge) * s))
                else:
                    px = over(px, back, coverage(d_square * s))
                d_track = min(
                    sd_segment(x, y, *a, *b) for a, b in zip(TRACK_POINTS, TRACK_POINTS[1:])
                ) - track_half
                d_track = min(d_track, math.hypot(x - TRACK_POINTS[0][0], y - TRACK_POINTS[0][1]) - start_radius)
                px = over(px, TRACK, coverage(d_track * s) * coverage(d_square * s))
                d_pin = sd_pin(x, y)
                if pin_edge:
                    px = over(px, PIN_EDGE, coverage(d_pin * s))
                    px = over(px, PIN, coverage((d_pin + pin_edge) * s))
                else:
                    px = over(px, PIN, coverage(d_pin * s))
                d_hole = math.hypot(x - PIN_CENTRE[0], y - PIN_CENTRE[1]) - hole_radius
                px = over(px, PIN_HOLE, coverage(d_hole * s))
            row.append(tuple(min(255, int(round(c))) for c in px[:3]) + (int(round(px[3] * 255)),))
        rows.append(row)
    return rows


# ---------------------------------------------------------------------------
# Palettes for the 16- and 256-colour images.

OPAQUE = 128  # alpha from which a pixel counts as opaque in a masked image


def median_cut(colours, count):
    """Up to count colours that stand for the given ones (a deterministic median cut)."""
    boxes = [sorted(colours)]
    while len(boxes) < count:
        # Split the box whose widest channel spans the most, at its median.
        best = None
        for index, box in enumerate(boxes):
            if len(box) < 2:
                continue
            spans = [max(c[ch] for c in box) - min(c[ch] for c in box) for ch in range(3)]
            span = max(spans)
            if span > 0 and (best is None or span > best[0]):
                best = (span, index, spans.index(span))
        if best is None:
            break
        _, index, channel = best
        box = sorted(boxes.pop(index), key=lambda c: (c[channel], c))
        middle = len(box) // 2
        boxes[index:index] = [box[:middle], box[middle:]]
    palette = []
    for box in boxes:
        n = len(box)
        palette.append(tuple((sum(c[ch] for c in box) + n // 2) // n for ch in range(3)))
    return palette


def quantise(rows, colours):
    """Palette of `colours` entries and one index per pixel; index 0 is black, for transparent pixels."""
    opaque = [px[:3] for row in rows for px in row if px[3] >= OPAQUE]
    palette = [(0, 0, 0)] + median_cut(opaque, colours - 1)
    palette += [(0, 0, 0)] * (colours - len(palette))
    cache = {}

    def nearest(c):
        if c not in cache:
            cache[c] = min(
                range(len(palette)),
                key=lambda k: (palette[k][0] - c[0]) ** 2 * 3 + (palette[k][1] - c[1]) ** 2 * 4
                + (palette[k][2] - c[2]) ** 2 * 2,
            )
        return cache[c]

    indices = [[nearest(px[:3]) if px[3] >= OPAQUE else 0 for px in row] for row in rows]
    return palette, indices


# ---------------------------------------------------------------------------
# Image encodings.


def row_bytes(bits):
    """Bytes of a bitmap row of `bits` bits, padded to a 32-bit boundary."""
    return (bits + 31) // 32 * 4


def pack_bits(values, depth):
    """Packs small integers of depth bits, most significant first, into a padded row."""
    out = bytearray(row_bytes(len(values) * depth))
    per_byte = 8 // depth
    for i, v in enumerate(values):
        out[i // per_byte] |= v << (8 - depth * (i % per_byte + 1))
    return bytes(out)


def bitmap_image(rows, bits):
    """An icon image as a bottom-up bitmap: header, palette, colour bits, AND mask."""
    size = len(rows)
    if bits == 32:
        palette = []
        colour = b"".join(
            bytes(b"".join(bytes((b, g, r, a)) if a else b"\0\0\0\0" for r, g, b, a in row))
            for row in reversed(rows)
        )
    else:
        palette, indices = quantise(rows, 1 << bits)
        colour = b"".join(pack_bits(row, bits) for row in reversed(indices))
    mask = b"".join(pack_bits([1 if px[3] < OPAQUE else 0 for px in row], 1) for row in reversed(rows))
    header = struct.pack(
        "<IiiHHIIiiII",
        40,                        # biSize
        size, size * 2,            # width, height of colour bits and mask together
        1, bits,                   # planes, bits per pixel
        0,                         # BI_RGB
        len(colour) + len(mask),   # biSizeImage
        0, 0,                      # resolution
        0, 0,                      # colours used and important: all
    )
    return header + b"".join(bytes((b, g, r, 0)) for r, g, b in palette) + colour + mask


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_image(rows):
    """An RGBA PNG, 8 bits per channel, no filtering, no ancillary chunks."""
    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)
    return (
        b"\x89PNG\r\n\x1a\n"
        + png_chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
        + png_chunk(b"IDAT", zlib.compress(raw, 9))
        + png_chunk(b"IEND", b"")
    )


def icon_file():
    drawn = {size: render(size) for size in sorted({size for size, _, _ in LAYOUT})}
    images = [png_image(drawn[size]) if png else bitmap_image(drawn[size], bits) for size, bits, png in LAYOUT]
    offset = 6 + 16 * len(LAYOUT)
    directory = struct.pack("<HHH", 0, 1, len(LAYOUT))
    for (size, bits, _), image in zip(LAYOUT, images):
        directory += struct.pack(
            "<BBBBHHII",
            size % 256, size % 256,          # 256 is written as 0
            16 if bits == 4 else 0,          # palette entries; 0 for 256 or more
            0, 1, bits, len(image), offset,
        )
        offset += len(image)
    return directory + b"".join(images)


def main(argv):
    if argv[1:] == ["--check"]:
        fresh = icon_file()
        if DEFAULT_OUTPUT.read_bytes() != fresh:
            print(f"{DEFAULT_OUTPUT} differs from what {Path(argv[0]).name} draws; run it to rewrite the icon")
            return 1
        print(f"{DEFAULT_OUTPUT} is up to date")
        return 0
    if len(argv) > 2 or (len(argv) == 2 and argv[1].startswith("-")):
        print("usage: make-icon.py [OUTPUT | --check]", file=sys.stderr)
        return 2
    output = Path(argv[1]) if len(argv) == 2 else DEFAULT_OUTPUT
    output.write_bytes(icon_file())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
