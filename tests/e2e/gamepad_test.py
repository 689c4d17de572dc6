#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The real game in a real X server, played with a game controller.

    gamepad_test.py BINARY SHIM

The controller is SDL's virtual joystick, made inside the game's process by
SHIM (loaded with LD_PRELOAD) and driven through a FIFO, one command a frame.
First run: the game starts with no controller; one is plugged in on the
level-select screen, A starts level 1, the D-pad takes the ship to the right
edge, Start opens and closes the shop, and Guide quits. Second run: the left
stick moves the ship, the controller is unplugged while the stick is held and
the ship stops where it is; plugged in again, Back and Start together quit.
Both runs must end with exit status 0.
"""

import itertools
import os
import sys
import tempfile
import time

from xsession import (BLACK, WAIT, WHITE, Failure, Game, Pixels, XServer, expect_quick_exit,
                      poll, script_main)
from window_test import (LEVEL_SELECT, PLAY_AFTER_SHOP, PLAY_AT_RIGHT_EDGE, PLAY_AT_START,
                         SHIP_ROWS, SHOP, check_window, frames_run, hold_for, played_until_checked,
                         wait_in_play)

# SDL's game-controller buttons and axes, by number.
A, BACK, GUIDE, START = 0, 4, 5, 6
DPAD_LEFT, DPAD_RIGHT = 13, 14
LEFT_X = 0
SHIP_W = 50


class PadGame(Game):
    """The game with the controller shim loaded and a FIFO to drive it."""

    def __init__(self, server, binary, shim, fifo):
        super().__init__(server, binary)
        self.shim, self.fifo_path, self.fifo = shim, fifo, None

    def game_env(self):
        env = super().game_env()
        env["LD_PRELOAD"] = self.shim
        env["BRELVANE_PAD_FIFO"] = self.fifo_path
        # In a sanitizer build the shim is loaded ahead of the sanitizer's
        # runtime, which is harmless here; without one the option is unused.
        options = env.get("ASAN_OPTIONS", "")
        env["ASAN_OPTIONS"] = (options + ":" if options else "") + "verify_asan_link_order=0"
        return env

    def pad(self, *commands):
        """Queues commands for the shim; it takes one per frame."""
        if self.fifo is None:
            # The game opens its end at its first frame, so this cannot block
            # for long once the window is there.
            self.fifo = open(self.fifo_path, "w", buffering=1)
        for command in commands:
            self.fifo.write(command + "\n")

    def press(self, button):
        self.pad(f"button {button} 1", f"button {button} 0")

    def __exit__(self, *exc):
        if self.fifo is not None:
            self.fifo.close()
        return super().__exit__(*exc)


def ship_left(image):
    """The ship's left edge, from the middle row of the ship, or None."""
    row = image.row((SHIP_ROWS[0] + SHIP_ROWS[1]) // 2, 0, 799)
    white = image.encode(WHITE)
    for x, value in enumerate(row):
        if value == white and all(v == white for v in row[x:x + SHIP_W]):
            return x
    return None


def ship_at(x):
    return [
        Pixels(f"white ship at x {x}", WHITE, x, SHIP_ROWS[0], x + SHIP_W - 1, SHIP_ROWS[1]),
        Pixels(f"black left of x {x}", BLACK, x - 1, SHIP_ROWS[0], x - 1, SHIP_ROWS[1]),
        Pixels(f"black right of x {x}", BLACK, x + SHIP_W, SHIP_ROWS[0], x + SHIP_W,
               SHIP_ROWS[1]),
    ]


def play_and_guide(server, binary, shim, fifo):
    with PadGame(server, binary, shim, fifo) as game:
        check_window(game)
        game.focus()
        game.wait_for_picture("the level-select screen with no controller", LEVEL_SELECT)
        game.pad("attach")
        game.press(A)
        level_started = time.monotonic()
        wait_in_play(game, "level 1 after A on a controller plugged in just now", PLAY_AT_START)
        game.pad(f"button {DPAD_RIGHT} 1")
        wait_in_play(game, "the ship at its right extreme while the D-pad is held",
                     PLAY_AT_RIGHT_EDGE)
        game.pad(f"button {DPAD_RIGHT} 0", f"button {START} 1")
        wait_in_play(game, "the shop after Start", SHOP)
        print(f"shop open {(time.monotonic() - level_started) * 1000:.0f} ms after A")
        game.pad(f"button {START} 0", f"button {START} 1")
        wait_in_play(game, "play again after a second Start", PLAY_AFTER_SHOP)
        started = time.monotonic()
        game.pad(f"button {START} 0", f"button {GUIDE} 1")
        expect_quick_exit(game, "Guide", started)


def unplug_and_chord(server, binary, shim, fifo):
    with PadGame(server, binary, shim, fifo) as game:
        game.focus()
        game.wait_for_picture("the level-select screen", LEVEL_SELECT)
        game.pad("attach")
        game.press(A)
        wait_in_play(game, "level 1 after A", PLAY_AT_START)
        game.pad(f"axis {LEFT_X} -32768")
        poll("the ship to move left with the stick held", WAIT,
             lambda: (ship_left(game.screenshot()) or 375) < 375)
        game.pad("detach")
        # The shim takes the unplugging at the next frame: some frames on,
        # the ship has stopped, and must stay there.
        frames_run(game)
        x = ship_left(game.screenshot())
        if x is None or x <= 0:
            raise Failure(f"the ship ran on to the left edge before stopping (x {x})")
        hold_for(game, f"the ship at x {x} with the stick held on an unplugged controller",
                 ship_at(x), 0.3)
        print(f"ship stopped at x {x} after unplugging")
        game.pad("attach", f"button {BACK} 1")
        started = time.monotonic()
        game.pad(f"button {START} 1")
        expect_quick_exit(game, "Back and Start", started)


def run(binary, shim):
    with XServer() as server, tempfile.TemporaryDirectory() as work:
        print("Xvfb on display", server.display)
        pads = itertools.count()

        def with_a_new_pad(play):
            fifo = os.path.join(work, f"pad{next(pads)}")
            os.mkfifo(fifo)
            play(server, binary, shim, fifo)
        for play in (play_and_guide, unplug_and_chord):
            played_until_checked(with_a_new_pad, play)


if __name__ == "__main__":
    sys.exit(script_main(__doc__, 2, run))
