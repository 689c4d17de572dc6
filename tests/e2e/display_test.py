#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The window at sizes other than 800 x 600, and losing the focus, in a real
X server with real key presses.

    display_test.py BINARY

Resize: on a 1600 x 1200 screen the window is made 1600 x 1200 with xdotool:
the picture is scaled 2x, the ship at twice its place and size, the shop's
2-pixel border exactly 4 pixels; made 1000 x 600, the picture is 1x again,
centred between 100-pixel bars.

Full screen: on a 1920 x 1080 screen with a window manager, F11 makes the
window cover the screen with the 1440 x 1080 picture between black bars at
the sides; F11 again gives back the 800 x 600 window at its place; Alt+Enter
does the same with the left Alt and with the right one, and so does the
window manager asked directly. The window
sets no size limits a window manager would obey.

Focus: during play another window takes the focus: the shop is drawn; D,
held when the focus left and let go elsewhere, is not held afterwards.

Too large: during play the window is made 16000 x 12000 and then
32000 x 24000, larger than any screen: the game keeps running, asks the
window back to 6688 x 5016 (the same shape within 2^25 pixels) and shows
the shop there at 8.36x, its peak memory stays under 200 MiB, and made
1600 x 1200 again it shows the shop at 2x.
"""

import subprocess
import sys
import time

from xsession import (BLACK, BLUE, RED, SUBSTRUCTURE_MASK, WAIT, WHITE, YELLOW, Failure, Game,
                      NoPixel, Pixels, SomePixel, WindowManager, XServer, quit_by_key,
                      keycode_of, need_tools, poll, press_keys_together, script_main,
                      send_client_message)
from window_test import (frames_run, game_over_at, played_until_checked, ship_columns,
                         wait_in_play)


def ask_window_manager_full_screen(display_name, window, on):
    """Asks the window manager, as a pager or a desktop's own key would, to
    put the window in or out of full screen (_NET_WM_STATE_FULLSCREEN, sent
    to the root window). xdotool of Debian 12 has no command for it."""
    send_client_message(display_name, window, b"_NET_WM_STATE",
                        [1 if on else 0,  # _NET_WM_STATE_ADD or _REMOVE
                         b"_NET_WM_STATE_FULLSCREEN", 0,
                         2],  # from a pager: the user asked
                        to_root=True, event_mask=SUBSTRUCTURE_MASK)


def geometry(game):
    """The window's place and size on the screen: (x, y, width, height)."""
    values = {}
    for line in game.server.run("xwininfo", "-id", str(game.window)).splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    try:
        return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                              "Width", "Height"))
    except (KeyError, ValueError):
        raise Failure("xwininfo did not give the window's geometry")


def resize_to(game, w, h):
    """Asks for a w x h window at (0, 0), as the player dragging it would, and
    waits until it is so."""
    game.xdotool("windowsize", str(game.window), str(w), str(h))
    wait_geometry(game, f"the window at {w} x {h}", (0, 0, w, h))


def wait_geometry(game, what, wanted):
    def probe():
        got = geometry(game)
        if got != wanted:
            raise Failure(f"the window is at {got}")
        return got
    poll(what, WAIT, probe, 0.05)


def shop_icon(x0, y0, scale):
    """The amulet icon of the shop, 40 x 60 at (230, 180) in the frame with a
    2-pixel white border, drawn at `scale` (a whole number) from (x0, y0)."""
    left, top = x0 + 230 * scale, y0 + 180 * scale
    right, bottom = left + 40 * scale - 1, top + 60 * scale - 1
    border = 2 * scale
    return [
        Pixels("yellow amulet icon", YELLOW, left + border, top + border, right - border,
               bottom - border),
        Pixels("icon border, top", WHITE, left, top, right, top + border - 1),
        Pixels("icon border, left", WHITE, left, top, left + border - 1, bottom),
        Pixels("icon border, bottom", WHITE, left, bottom - border + 1, right, bottom),
        Pixels("black just outside the icon", BLACK, left - 1, top, left - 1, bottom),
    ]


def other_window(server, geometry="100x100+0+0"):
    """An xlogo window: something else to take the focus, or to cover the
    game's window."""
    need_tools("xlogo")
    process = subprocess.Popen(["xlogo", "-geometry", geometry], env=server.env(),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def find():
        if process.poll() is not None:
            raise Failure(f"xlogo exited with {process.returncode}")
        # xlogo does not name its process on its window; its class names it.
        out = server.run("xdotool", "search", "--onlyvisible", "--class", "xlogo", check=False)
        return int(out.split()[0]) if out.split() else None
    try:
        return process, poll("the xlogo window", WAIT, find, 0.05)
    except BaseException:
        process.kill()
        process.wait()
        raise


# -- resizing ----------------------------------------------------------------

# At 2x: the title band (rows 90..190 of the frame) and the ship, 50 x 30 at
# (375, 285), at (750, 570) and 100 x 60; the hit-point line at (1400, 80).
SELECT_2X = [SomePixel("blue title, rows 180..380", BLUE, 0, 180, 1599, 380)]
PLAY_2X = [
    Pixels("white ship over (750, 570)..(849, 629)", WHITE, 750, 570, 849, 629),
    Pixels("black left of the ship", BLACK, 749, 570, 749, 629),
    Pixels("black right of the ship", BLACK, 850, 570, 850, 629),
    Pixels("black above the ship", BLACK, 750, 569, 849, 569),
    Pixels("black below the ship", BLACK, 750, 630, 849, 630),
    SomePixel("red hit-point line near (1400, 80)", RED, 1400, 80, 1599, 150),
]
SHOP_2X = shop_icon(0, 0, 2)
OVER_2X = game_over_at(0, 0, 2)
# 1000 x 600: the frame at 1x, 100 pixels in from the left.
SHOP_AT_100 = shop_icon(100, 0, 1) + [
    Pixels("black bar on the left", BLACK, 0, 0, 99, 599),
    Pixels("black bar on the right", BLACK, 900, 0, 999, 599),
]


def resize(server, binary):
    with Game(server, binary) as game:
        game.focus()
        game.xdotool("windowmove", str(game.window), "0", "0")
        resize_to(game, 1600, 1200)
        game.wait_for_picture("the level-select screen at 2x", SELECT_2X)
        game.key("1")
        wait_in_play(game, "the ship at twice its place and size", PLAY_2X, over=OVER_2X)
        game.key("p")
        wait_in_play(game, "the shop at 2x, its border 4 pixels wide", SHOP_2X, over=OVER_2X)
        # Only what changes is sent to the window each frame; a part the
        # window system lost (covered by another window, then uncovered)
        # must still come back, though the shop does not change.
        logo, _ = other_window(server, "700x700+0+0")
        logo.kill()
        logo.wait()
        game.wait_for_picture("the shop whole again once uncovered", SHOP_2X)
        resize_to(game, 1000, 600)
        game.wait_for_picture("the shop at 1x between bars", SHOP_AT_100)
        quit_by_key(game, "Escape")
        print("resized to 1600 x 1200 and 1000 x 600: picture scaled and placed")


# -- full screen -------------------------------------------------------------

# 1920 x 1080: the picture is 1440 x 1080 at (240, 0), 1.8x. The ship's frame
# columns 375..424 and rows 285..314 show on window columns 915..1004 and
# rows 513..566; at the right edge (frame columns 753..799) on 1595..1679.
FULL_ROWS = (513, 566)
PLAY_FULL = [
    Pixels("white ship over (915, 513)..(1004, 566)", WHITE, 915, 513, 1004, 566),
    Pixels("black left of the ship", BLACK, 914, FULL_ROWS[0], 914, FULL_ROWS[1]),
    Pixels("black right of the ship", BLACK, 1005, FULL_ROWS[0], 1005, FULL_ROWS[1]),
    SomePixel("red hit-point line near (1500, 72)", RED, 1500, 72, 1679, 136),
]
PLAY_FULL_RIGHT_EDGE = [
    Pixels("white ship up to the picture's last column, 1679", WHITE, 1595, FULL_ROWS[0], 1679,
           FULL_ROWS[1]),
    Pixels("black bar on the right, 1680..1919", BLACK, 1680, 0, 1919, 1079),
    Pixels("black bar on the left, 0..239", BLACK, 0, 0, 239, 1079),
]
SHOP_FULL = [
    # The icon's yellow inside, frame (232, 182)..(267, 237), at 1.8x.
    Pixels("yellow amulet icon at 1.8x", YELLOW, 658, 328, 721, 427),
    Pixels("black bar on the left, 0..239", BLACK, 0, 0, 239, 1079),
    Pixels("black bar on the right, 1680..1919", BLACK, 1680, 0, 1919, 1079),
]
SHOP_1X = shop_icon(0, 0, 1)
# The frame at 1.8x (1440 x 1080) between 240-pixel bars.
OVER_FULL = game_over_at(240, 0, 1.8)


def check_no_size_limits(game):
    hints = game.server.run("xprop", "-id", str(game.window), "WM_NORMAL_HINTS")
    for limit in ("minimum size", "maximum size"):
        if limit in hints:
            raise Failure(f"the window asks the window manager for a {limit}: {hints.strip()}")


# The right Alt of the server's keymap (evdev key codes, as Xvfb's own "pc+us"
# keymap has them): the key a keyboard's AltGr or right Alt sends.
RIGHT_ALT_KEYCODE = 108


def right_alt_enter(server):
    """The right Alt's own key held with Enter, and no other key: xdotool's
    "Alt_R+Return" would hold the left Alt's key as well."""
    keycode = keycode_of(server.display, "Alt_R")
    if keycode != RIGHT_ALT_KEYCODE:
        raise Failure(f"Alt_R is key code {keycode} in this server's keymap, not the right Alt "
                      f"({RIGHT_ALT_KEYCODE})")
    press_keys_together(server.display, [keycode, keycode_of(server.display, "Return")])


def full_screen(server, binary):
    with WindowManager(server), Game(server, binary) as game:
        check_no_size_limits(game)
        windowed = geometry(game)
        if windowed[2:] != (800, 600):
            raise Failure(f"the window starts at {windowed[2]} x {windowed[3]}, not 800 x 600")
        game.focus()
        game.key("F11")
        wait_geometry(game, "the window covering the screen after F11", (0, 0, 1920, 1080))
        game.key("1")
        wait_in_play(game, "the ship at 1.8x in the middle", PLAY_FULL, over=OVER_FULL)
        game.key_down("d")
        try:
            wait_in_play(game, "the ship at the right edge, bars at the sides",
                         PLAY_FULL_RIGHT_EDGE, over=OVER_FULL)
        finally:
            game.xdotool("keyup", "d", "key", "p")
        wait_in_play(game, "the shop, full screen", SHOP_FULL, over=OVER_FULL)
        game.key("F11")
        wait_geometry(game, "the window back at its place after F11 again", windowed)
        game.wait_for_picture("the shop at 1x", SHOP_1X)
        game.key("alt+Return")
        wait_geometry(game, "the window covering the screen after Alt+Enter", (0, 0, 1920, 1080))
        game.wait_for_picture("the shop, full screen", SHOP_FULL)
        game.key("alt+Return")
        wait_geometry(game, "the window back after Alt+Enter again", windowed)
        game.wait_for_picture("the shop at 1x", SHOP_1X)
        # The same with the right Alt alone.
        right_alt_enter(server)
        wait_geometry(game, "the window covering the screen after right Alt+Enter",
                      (0, 0, 1920, 1080))
        game.wait_for_picture("the shop, full screen", SHOP_FULL)
        right_alt_enter(server)
        wait_geometry(game, "the window back after right Alt+Enter again", windowed)
        game.wait_for_picture("the shop at 1x", SHOP_1X)
        # Full screen asked of the window manager instead of the game.
        ask_window_manager_full_screen(server.display, game.window, True)
        wait_geometry(game, "the window full screen at the window manager's hand",
                      (0, 0, 1920, 1080))
        game.wait_for_picture("the shop, full screen", SHOP_FULL)
        ask_window_manager_full_screen(server.display, game.window, False)
        wait_geometry(game, "the window back after the window manager's second request",
                      windowed)
        game.wait_for_picture("the shop at 1x", SHOP_1X)
        quit_by_key(game, "Escape")
        print("F11, Alt+Enter (left and right Alt) and the window manager: full screen with bars "
              "at the sides, and back")


# -- focus -------------------------------------------------------------------

def focus(server, binary):
    with Game(server, binary) as game:
        game.focus()
        game.key("1")
        wait_in_play(game, "play after 1", [SomePixel("red hit-point line", RED, 700, 40, 799, 75)])
        game.key_down("d")
        logo, logo_window = other_window(server)
        try:
            game.xdotool("windowfocus", str(logo_window))
            wait_in_play(game, "the shop once another window has the focus", SHOP_1X)
            # Let go of D while the other window has the keyboard.
            game.key_up("d")
            game.focus()
            end = time.monotonic() + 0.3
            while time.monotonic() < end:
                image = game.screenshot()
                wrong = [c.describe(image) for c in SHOP_1X if not c.holds(image)]
                if wrong:
                    raise Failure("the focus back: the shop must stay open: " + "; ".join(wrong))
        finally:
            logo.kill()
            logo.wait()
        game.key("p")
        first = poll("the ship after P", WAIT, lambda: ship_columns(game.screenshot()))
        frames_run(game)
        later = ship_columns(game.screenshot())
        if later != first:
            raise Failure(f"the ship moved from columns {first} to {later}: D is still held")
        quit_by_key(game, "Escape")
        print(f"focus lost: shop drawn; D not held afterwards (ship stays at {first})")


# -- larger than any screen ------------------------------------------------

# What the game asks a window of 16000 x 12000 or 32000 x 24000 to come back
# to: the same shape within 2^25 pixels (platform::bounded_window). The
# picture fills it: 8.36x.
BOUNDED = (6688, 5016)
PEAK_MEMORY_AT_MOST_KIB = 200 * 1024  # the 128 MiB surface and the game's own


def first_showing(source_pixel, source, target):
    """The first window pixel whose centre falls on `source_pixel` or later,
    by the nearest-neighbour rule of docs/display.md."""
    # (2i + 1) * source / (2 * target) >= source_pixel
    return max(0, -(-(2 * source_pixel * target - source) // (2 * source)))


def scaled_box(name, colour, x0, y0, x1, y1, size):
    """Pixels showing frame pixels x0..x1, y0..y1 in a picture filling `size`."""
    return Pixels(name, colour, first_showing(x0, 800, size[0]), first_showing(y0, 600, size[1]),
                  first_showing(x1 + 1, 800, size[0]) - 1, first_showing(y1 + 1, 600, size[1]) - 1)


SHOP_BOUNDED = [
    # The icon's yellow inside, frame (232, 182)..(267, 237), and the black
    # just left of its border, frame column 229.
    scaled_box("yellow amulet icon at 8.36x", YELLOW, 232, 182, 267, 237, BOUNDED),
    scaled_box("icon border, left, at 8.36x", WHITE, 230, 182, 231, 237, BOUNDED),
]


def peak_memory_kib(game):
    with open(f"/proc/{game.process.pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise Failure("no VmHWM in /proc/PID/status")


def still_running(game, what):
    if game.process.poll() is not None:
        raise Failure(f"the game exited with {game.process.returncode} {what}: "
                      f"{game.process.stderr.read().strip()}")


def too_large(server, binary):
    with Game(server, binary) as game:
        game.focus()
        game.xdotool("windowmove", str(game.window), "0", "0")
        game.key("1", "p")
        for w, h in ((16000, 12000), (32000, 24000)):
            game.xdotool("windowsize", str(game.window), str(w), str(h))

            def back():
                still_running(game, f"with its window made {w} x {h}")
                size = game.size()
                if size != BOUNDED:
                    raise Failure(f"the window is {size[0]} x {size[1]}")
                return size
            poll(f"the window made {w} x {h} to come back to {BOUNDED}", WAIT, back, 0.05)
            game.wait_for_picture(f"the shop at 8.36x after {w} x {h}", SHOP_BOUNDED)
        peak = peak_memory_kib(game)
        if peak > PEAK_MEMORY_AT_MOST_KIB:
            raise Failure(f"peak memory {peak / 1024:.0f} MiB, over "
                          f"{PEAK_MEMORY_AT_MOST_KIB / 1024:.0f} MiB")
        resize_to(game, 1600, 1200)
        game.wait_for_picture("the shop at 2x after the window was too large", SHOP_2X)
        quit_by_key(game, "Escape")
        print(f"too large: back to {BOUNDED[0]} x {BOUNDED[1]} with the picture at 8.36x, "
              f"peak memory {peak / 1024:.0f} MiB, the game ran on")


def run(binary):
    # Each case that plays a level plays it again in a new game when an
    # enemy ends the game (it has 1 hit point) before its checks are made.
    with XServer("1600x1200x24") as server:
        played_until_checked(resize, server, binary)
    with XServer("1920x1080x24") as server:
        played_until_checked(full_screen, server, binary)
    with XServer() as server:
        played_until_checked(focus, server, binary)
    # A screen as large as the window comes back to, so that a screenshot
    # sees all of it.
    with XServer(f"{BOUNDED[0]}x{BOUNDED[1]}x24") as server:
        too_large(server, binary)


if __name__ == "__main__":
    sys.exit(script_main(__doc__, 1, run))
