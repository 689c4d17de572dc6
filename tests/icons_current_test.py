#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The checked-in icon files are what the icon tool makes from the game's
icon rectangles today: the SVG text exactly, each PNG pixel for pixel (read
here, so that another PNG encoder's bytes do not matter), and the Windows
.ico: its pictures at 16, 32, 48 and 256 pixels, the bitmaps byte for byte
and the PNG pixel for pixel.

    icons_current_test.py MAKE_ICONS CHECKED_IN_DIR

After changing the icon, `bash tools/make-icons.sh` remakes the files.
"""

import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from png_pixels import png_pixels  # noqa: E402  (the tools' folder first)

SIZES = (48, 64, 128, 256)
ICO_SIZES = (16, 32, 48, 256)
WEB_SIZES = (192, 512)  # the web app manifest's, in web/
NAME = "brelvane-shooter"


def ico_pictures(path):
    """{size: picture} of an .ico, each picture as something comparable: a
    PNG's pixels, a bitmap's bytes."""
    with open(path, "rb") as icon:
        data = icon.read()
    reserved, kind, count = struct.unpack_from("<HHH", data)
    if (reserved, kind) != (0, 1):
        raise ValueError(f"{path} is not an icon file")
    pictures = {}
    for i in range(count):
        width, height, _, _, _, _, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        size = width or 256
        if (height or 256) != size:
            raise ValueError(f"{path}: picture {i} is not square")
        body = data[offset:offset + length]
        pictures[size] = png_pixels(f"{path}[{size}]", body) if body[:4] == b"\x89PNG" else body
    return pictures


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    tool, checked_in = sys.argv[1:]
    stale = []
    with tempfile.TemporaryDirectory(prefix="brelvane-icons-") as fresh:
        subprocess.run([tool, fresh], check=True, stdout=subprocess.DEVNULL, timeout=60)
        svg = f"hicolor/scalable/apps/{NAME}.svg"
        with open(os.path.join(fresh, svg), "rb") as a, open(os.path.join(checked_in, svg), "rb") as b:
            if a.read() != b.read():
                stale.append(svg)
        for size in SIZES:
            png = f"hicolor/{size}x{size}/apps/{NAME}.png"
            made, kept = (png_pixels(os.path.join(d, png)) for d in (fresh, checked_in))
            if made[:2] != (size, size) or made != kept:
                stale.append(png)
        for size in WEB_SIZES:
            png = f"web/{NAME}-{size}.png"
            made, kept = (png_pixels(os.path.join(d, png)) for d in (fresh, checked_in))
            if made[:2] != (size, size) or made != kept:
                stale.append(png)
        ico = f"{NAME}.ico"
        made, kept = (ico_pictures(os.path.join(d, ico)) for d in (fresh, checked_in))
        if tuple(sorted(made)) != ICO_SIZES or made != kept:
            stale.append(ico)
    if stale:
        print("FAIL: not what the icon tool makes now (run bash tools/make-icons.sh): " +
              ", ".join(stale))
        return 1
    print(f"PASS: the SVG, the {len(SIZES)} PNGs and the .ico's {len(ICO_SIZES)} pictures match "
          "the icon rectangles")
    return 0


if __name__ == "__main__":
    sys.exit(main())
