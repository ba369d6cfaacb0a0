#!/usr/bin/env python3
"""Draws the program's icon IDR_MAINFRAME: a rising sweep (a sine whose frequency grows
from left to right) on a dark rounded square. Writes beside this script:
- mainframe-16/32/48/128/256.png, the images of the window and of the desktop's icon theme;
- quorvel.ico, the 48, 32 and 16 pixel images as PNG entries, for the Windows build;
- quorvel.svg, the scalable icon: the same shapes as the images of 32 pixels and more,
  drawn as vectors from the same geometry (the 16 pixel image has fewer periods, so
  that its trace stays legible).
Standard library only; run it again after changing the picture and commit the files."""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
BACKGROUND = (24, 33, 48)
BORDER = (70, 90, 120)
TRACE = (64, 224, 160)
SUPERSAMPLE = 4


def chirp_points(size):
    """The trace as a polyline in pixel coordinates: 1.5 periods growing to ~4."""
    margin = size * 0.17
    left, right = margin, size - margin
    mid, amp = size / 2.0, size * 0.25
    cycles_start, cycles_end = 1.0, 4.0 if size >= 32 else 2.5
    points = []
    steps = 400
    for i in range(steps + 1):
        t = i / steps
        phase = 2 * math.pi * (cycles_start * t + 0.5 * (cycles_end - cycles_start) * t * t)
        points.append((left + (right - left) * t, mid - amp * math.sin(phase)))
    return points


def distance_to_segment(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    cx, cy = ax + t * dx, ay + t * dy
    return math.hypot(px - cx, py - cy)


def inside_rounded_square(px, py, size, radius, inset=0.0):
    lo, hi = inset, size - inset
    if px < lo or px > hi or py < lo or py > hi:
        return False
    r = radius - inset
    cx = min(max(px, lo + r), hi - r)
    cy = min(max(py, lo + r), hi - r)
    return math.hypot(px - cx, py - cy) <= r


def geometry(size):
    """Corner radius, border width and half the trace's width, in pixels."""
    return size * 0.2, max(1.0, size / 32.0), max(0.75, size / 24.0)


def render(size):
    radius, border, line_half = geometry(size)
    points = chirp_points(size)
    segments = list(zip(points, points[1:]))
    # The segments that can reach each pixel column (a speed-up only: a segment
    # within line_half of a point spans the point's x within line_half).
    columns = [[s for s in segments
                if min(s[0][0], s[1][0]) - line_half <= x + 1
                and max(s[0][0], s[1][0]) + line_half >= x]
               for x in range(size)]
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    px = x + (sx + 0.5) / SUPERSAMPLE
                    py = y + (sy + 0.5) / SUPERSAMPLE
                    if not inside_rounded_square(px, py, size, radius):
                        continue
                    colour = BACKGROUND
                    if not inside_rounded_square(px, py, size, radius, border):
                        colour = BORDER
                    near = [s for s in columns[x]
                            if min(s[0][0], s[1][0]) - line_half <= px <= max(s[0][0], s[1][0]) + line_half]
                    if any(distance_to_segment(px, py, a, b) <= line_half for a, b in near):
                        colour = TRACE
                    acc[0] += colour[0]
                    acc[1] += colour[1]
                    acc[2] += colour[2]
                    acc[3] += 255
            n = SUPERSAMPLE * SUPERSAMPLE
            alpha = acc[3] / n
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                cover = acc[3] / 255
                row.append(tuple(round(c / cover) for c in acc[:3]) + (round(alpha),))
        pixels.append(row)
    return pixels


def png_bytes(pixels):
    size = len(pixels)
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico_bytes(images):
    """An icon file whose entries are PNG images, largest first."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    return out + entries + blobs


def svg_text(size=256):
    """The icon as SVG in a size x size view box, from the geometry that render() uses:
    the border is the outer rounded square, the background the inner one inset by the
    border's width, and the trace a polyline with round joins and caps (the points
    within line_half of the polyline)."""
    radius, border, line_half = geometry(size)
    path = " ".join(f"{'M' if i == 0 else 'L'}{x:.2f},{y:.2f}"
                    for i, (x, y) in enumerate(chirp_points(size)))

    def colour(rgb):
        return "#%02x%02x%02x" % rgb

    inner = size - 2 * border
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}">\n'
            f'  <title>Quorvel</title>\n'
            f'  <rect width="{size}" height="{size}" rx="{radius:g}" fill="{colour(BORDER)}"/>\n'
            f'  <rect x="{border:g}" y="{border:g}" width="{inner:g}" height="{inner:g}" '
            f'rx="{radius - border:g}" fill="{colour(BACKGROUND)}"/>\n'
            f'  <path fill="none" stroke="{colour(TRACE)}" stroke-width="{2 * line_half:.4f}" '
            f'stroke-linecap="round" stroke-linejoin="round"\n'
            f'        d="{path}"/>\n'
            f'</svg>\n')


def main():
    images = {}
    for size in (256, 128, 48, 32, 16):
        data = png_bytes(render(size))
        with open(os.path.join(HERE, f"mainframe-{size}.png"), "wb") as f:
            f.write(data)
        images[size] = data
    with open(os.path.join(HERE, "quorvel.ico"), "wb") as f:
        f.write(ico_bytes([(size, images[size]) for size in (48, 32, 16)]))
    with open(os.path.join(HERE, "quorvel.svg"), "w", encoding="ascii") as f:
        f.write(svg_text())


if __name__ == "__main__":
    main()
