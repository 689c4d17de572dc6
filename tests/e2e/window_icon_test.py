#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The real game's window carries its icon: _NET_WM_ICON, read with xprop,
is one 64 x 64 picture of the game's icon, as a window manager, dock or task
switcher would read it.

    window_icon_test.py BINARY
"""

import sys

from xsession import WAIT, Failure, Game, XServer, need_tools, poll, script_main

SIZE = 64

# ARGB values, opaque. The icon's 128-unit picture at half size: each edge
# of a box at unit u lands on pixel floor(u / 2).
BLACK = 0xFF000000
WHITE = 0xFFFFFFFF
RED = 0xFFFF0000
GREEN = 0xFF00FF00
BLUE = 0xFF0000FF
PINK = 0xFFFFC0CB

PIXELS = [
    ("top-left corner, the black field", 0, 0, BLACK),
    ("top-right corner, the black field", 63, 0, BLACK),
    ("ship, top-left pixel (16, 92 units)", 8, 46, WHITE),
    ("ship, bottom-right pixel", 32, 60, WHITE),
    ("left of the ship", 7, 46, BLACK),
    ("right of the ship", 33, 60, BLACK),
    ("player bullet in flight", 20, 32, WHITE),
    ("red enemy, top-left pixel", 3, 7, RED),
    ("red enemy, bottom-right pixel", 22, 21, RED),
    ("red enemy's half health bar", 3, 4, RED),
    ("past the end of the health bar", 13, 4, BLACK),
    ("gap between health bar and body", 3, 6, BLACK),
    ("blue enemy", 50, 10, BLUE),
    ("blue enemy's first shot", 48, 30, GREEN),
    ("blue enemy's second shot", 53, 30, GREEN),
    ("between the two shots", 51, 30, BLACK),
    ("pink enemy cut by the bottom-right corner", 63, 63, PINK),
]


def read_icon(server, window):
    out = server.run("xprop", "-id", str(window), "-notype", "-f", "_NET_WM_ICON", "32c",
                     " = $0+\\n", "_NET_WM_ICON")
    if "=" not in out:
        raise Failure(f"no _NET_WM_ICON yet: {out.strip()}")
    values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
    if len(values) < 2:
        raise Failure(f"_NET_WM_ICON has {len(values)} values")
    return values


def run(binary):
    need_tools("xprop")
    with XServer() as server, Game(server, binary) as game:
        values = poll("the window's _NET_WM_ICON", WAIT, lambda: read_icon(server, game.window))
    width, height, pixels = values[0], values[1], values[2:]
    if (width, height) != (SIZE, SIZE):
        raise Failure(f"the window's icon is {width} x {height}, not {SIZE} x {SIZE}")
    if len(pixels) != width * height:
        raise Failure(f"the window's icon holds {len(pixels)} pixels, not {width * height}: "
                      "one picture of one size was expected")
    wrong = [f"{name}: ({x}, {y}) is {pixels[y * width + x]:#010x}, not {colour:#010x}"
             for name, x, y, colour in PIXELS if pixels[y * width + x] != colour]
    if wrong:
        raise Failure("; ".join(wrong))
    print(f"_NET_WM_ICON: one {width} x {height} picture, {len(PIXELS)} pixels as drawn")


if __name__ == "__main__":
    sys.exit(script_main(__doc__, 1, run))
