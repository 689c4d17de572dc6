#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A PNG's pixels, so that pictures are compared as pictures: another PNG
encoder (a newer libpng or SDL_image in another Debian release) may write the
same pixels as other bytes.

    png_pixels.py A.png B.png    exits 0 when the two hold the same pixels,
                                 1 (saying where they part) when not
"""

import struct
import sys
import zlib


def png_pixels(path, data=None):
    """(width, height, rows of RGBA bytes) of an 8-bit, non-interlaced RGB or
    RGBA PNG, the kinds an icon tool writes: the file at `path`, or `data`
    (named by `path`)."""
    if data is None:
        with open(path, "rb") as image:
            data = image.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG file")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"{path}: PNG kind not read here (depth {depth}, colour {colour})")
    raw, stride = zlib.decompress(idat), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                           (abs(guess - corner), 2, corner))
                line[i] = (line[i] + near[2]) & 0xFF
        previous = line
        if channels == 3:
            line = bytearray(b"".join(bytes(line[i:i + 3]) + b"\xff" for i in range(0, stride, 3)))
        rows.append(bytes(line))
    return width, height, rows


def first_difference(a, b):
    """Where two pictures (png_pixels' answers) part, or None when they hold
    the same pixels."""
    if a[:2] != b[:2]:
        return f"{a[0]} x {a[1]} against {b[0]} x {b[1]}"
    for y, (row_a, row_b) in enumerate(zip(a[2], b[2])):
        if row_a != row_b:
            x = next(i for i in range(len(row_a)) if row_a[i] != row_b[i]) // 4
            return f"pixel ({x}, {y})"
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        where = first_difference(*(png_pixels(path) for path in sys.argv[1:]))
    except (OSError, ValueError, zlib.error) as error:
        print(f"png_pixels.py: {error}", file=sys.stderr)
        return 2
    if where is not None:
        print(f"png_pixels.py: {sys.argv[1]} and {sys.argv[2]} part at {where}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
