#!/usr/bin/env python3
"""Draws the program's icon IDR_MAINFRAME: a rising sweep (a sine whose frequency grows
from left to right) on a dark rounded square. Writes mainframe-16/32/48.png and
quorvel.ico (the three images as PNG entries) beside this script. Standard library only;
run it again after changing the picture and commit the images with it."""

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


def render(size):
    radius = size * 0.2
    line_half = max(0.75, size / 24.0)
    border = max(1.0, size / 32.0)
    points = chirp_points(size)
    segments = list(zip(points, points[1:]))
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
                    near = [s for s in segments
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


def main():
    images = []
    for size in (48, 32, 16):
        data = png_bytes(render(size))
        with open(os.path.join(HERE, f"mainframe-{size}.png"), "wb") as f:
            f.write(data)
        images.append((size, data))
    with open(os.path.join(HERE, "quorvel.ico"), "wb") as f:
        f.write(ico_bytes(images))


if __name__ == "__main__":
    main()
