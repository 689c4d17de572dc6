#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The real game in a real X server, played with real key presses.

    window_test.py BINARY

First run: caption and size, the level-select screen, a keypad 1 that starts
nothing, level 1, the ship driven to the right edge, the shop opened and
closed, then Escape. Second run: the window is closed as a window manager
closes it. Both runs must end with exit status 0.

The game runs in real time here, so its speed is checked only as load
cannot break it: held D moves the ship in whole 7-pixel steps, never more
of them than 60 frames a second allow. The exact pacing is checked on
scripted clocks (the frame limiter's and the schedule's own tests, and the
browser test's).
"""

import sys
import time

from xsession import (BLACK, BLUE, RED, WAIT, WHITE, YELLOW, Failure, Game, NoPixel, Pixels,
                      SomePixel, XServer, expect_quick_exit, poll, quit_by_key, script_main)

CAPTION = "Brelvane Shooter"
SIZE = (800, 600)

# The ship is 50 x 30; it starts centred at (375, 285) and stops on the first
# step that passes x 750, at 753, hanging 3 pixels out of the window.
SHIP_ROWS = (285, 314)
SHIP_ROW = 300  # a row through the ship wherever D took it
SHIP_START, SHIP_EDGE, SHIP_STEP = 375, 753, 7
FPS = 60
BULLET_W, BULLET_STEP = 5, 10  # a player bullet, 5 x 15, climbs 10 pixels a frame
TITLE_BAND = (0, 90, 799, 190)       # "BRELVANE ZUREVI", top 100, in blue
HP_LINE = (700, 40, 799, 75)         # "HP: 1/10" at (700, 40), in red
ICON = (230, 180, 269, 239)          # the amulet icon, 40 x 60, 2-pixel white border

LEVEL_SELECT = [
    SomePixel("blue title near the top", BLUE, *TITLE_BAND),
    NoPixel("no hit-point line", RED, *HP_LINE),
]

PLAY_AT_START = [
    Pixels("white ship at (375, 285)", WHITE, 375, SHIP_ROWS[0], 424, SHIP_ROWS[1]),
    Pixels("black left of the ship", BLACK, 374, SHIP_ROWS[0], 374, SHIP_ROWS[1]),
    Pixels("black right of the ship", BLACK, 425, SHIP_ROWS[0], 425, SHIP_ROWS[1]),
    SomePixel("red hit-point line near (700, 40)", RED, *HP_LINE),
    NoPixel("no level-select title", BLUE, *TITLE_BAND),
]

PLAY_AT_RIGHT_EDGE = [
    Pixels("white ship over columns 753..799", WHITE, 753, SHIP_ROWS[0], 799, SHIP_ROWS[1]),
    Pixels("black column 752 left of the ship", BLACK, 752, SHIP_ROWS[0], 752, SHIP_ROWS[1]),
    SomePixel("red hit-point line near (700, 40)", RED, *HP_LINE),
]

SHOP = [
    Pixels("yellow amulet icon", YELLOW, ICON[0] + 2, ICON[1] + 2, ICON[2] - 2, ICON[3] - 2),
    Pixels("icon border, top", WHITE, ICON[0], ICON[1], ICON[2], ICON[1] + 1),
    Pixels("icon border, bottom", WHITE, ICON[0], ICON[3] - 1, ICON[2], ICON[3]),
    Pixels("icon border, left", WHITE, ICON[0], ICON[1], ICON[0] + 1, ICON[3]),
    Pixels("icon border, right", WHITE, ICON[2] - 1, ICON[1], ICON[2], ICON[3]),
    # The overlay is drawn alone, on black: no ship, no hit-point line.
    Pixels("black right of the shop panel", BLACK, 650, 0, 799, 599),
]

PLAY_AFTER_SHOP = PLAY_AT_RIGHT_EDGE + [
    NoPixel("no amulet icon", YELLOW, *ICON),
]

def game_over_at(x0, y0, scale):
    """The game-over screen drawn at `scale` from (x0, y0): "GAME OVER" in
    red, centred on (400, 220) of the frame, and no hit-point line."""
    def box(x_0, y_0, x_1, y_1):
        return (x0 + round(x_0 * scale), y0 + round(y_0 * scale), x0 + round(x_1 * scale),
                y0 + round(y_1 * scale))
    return [
        SomePixel("red GAME OVER", RED, *box(200, 190, 600, 250)),
        NoPixel("no hit-point line", RED, *box(*HP_LINE)),
    ]


GAME_OVER = game_over_at(0, 0, 1)


# Where enemies spawn is random (the game takes no seed), and one may reach
# the ship and end the game before a check of play is made. Each check of
# play therefore watches for the game-over screen too, and when it shows, the
# run starts a new game and makes the state the checks need again.
GAMES = 5


class EnemyEndedGame(Exception):
    """The game-over screen came up while a picture of play was awaited.
    Not a Failure: `poll` must not wait this out as a picture yet to come."""


def play_until_checked(game, play):
    """Plays `play(game)` in up to GAMES games: when an enemy ends one before
    its checks are made, R goes back to level select for the next."""
    for attempt in range(1, GAMES + 1):
        try:
            play(game)
            return
        except EnemyEndedGame as luck:
            print(f"game {attempt}: {luck}; R, and a new game")
            game.key("r")
            game.wait_for_picture("the level-select screen after R", LEVEL_SELECT)
    raise Failure(f"an enemy ended each of {GAMES} games before the checks of play")


def played_until_checked(case, *args):
    """Runs the whole `case(*args)`, with a game of its own, up to GAMES
    times: again whenever an enemy ended its game before its checks were
    made. A fault fails every time, as a Failure, and is never retried."""
    for attempt in range(1, GAMES + 1):
        try:
            return case(*args)
        except EnemyEndedGame as luck:
            print(f"game {attempt}: {luck}; a new game")
    raise Failure(f"an enemy ended each of {GAMES} games before the checks of play")


def wait_in_play(game, what, checks, timeout=WAIT, over=GAME_OVER):
    """Polls screenshots until every check holds, as `wait_for_picture`, but
    gives up at once with EnemyEndedGame when the game-over screen (`over`,
    as the window shows it) shows."""
    def probe():
        image = game.screenshot()
        wrong = [c.describe(image) for c in checks if not c.holds(image)]
        if not wrong:
            return image
        if all(c.holds(image) for c in over):
            raise EnemyEndedGame(f"an enemy ended the game while waiting for {what}")
        raise Failure("; ".join(wrong))
    return poll(what, timeout, probe, 0.03)


def check_window(game):
    caption = game.caption()
    if caption != CAPTION:
        raise Failure(f"caption is {caption!r}, not {CAPTION!r}")
    size = game.size()
    if size != SIZE:
        raise Failure(f"window is {size[0]} x {size[1]}, not {SIZE[0]} x {SIZE[1]}")


def hold_for(game, what, checks, seconds):
    """Every screenshot over `seconds` must pass `checks`: for keys that must
    change nothing, there is nothing to wait for, only a stretch to watch."""
    end = time.monotonic() + seconds
    shots = 0
    while time.monotonic() < end or shots < 3:
        image = game.screenshot()
        wrong = [c.describe(image) for c in checks if not c.holds(image)]
        if wrong:
            raise Failure(f"{what}: " + "; ".join(wrong))
        shots += 1


def ship_columns(image):
    """The first and last column of the longest white run on the ship's row:
    the 50-pixel ship, not a 40-pixel white enemy or a 5-pixel bullet."""
    white = image.encode(WHITE)
    best, start = None, None
    for x, v in enumerate(image.row(SHIP_ROW, 0, 799) + [None]):
        if v == white and start is None:
            start = x
        elif v != white and start is not None:
            if best is None or x - start > best[1] - best[0] + 1:
                best = (start, x - 1)
            start = None
    if best is None or best[1] - best[0] + 1 < 45:
        raise Failure(f"no ship on row {SHIP_ROW}")
    return best


def ship_track(game):
    """With D held from the ship's start: (moment, ship's left column) of
    each screenshot until the ship reaches its right extreme, the moment
    being when the screenshot was done."""
    track = []
    def probe():
        image = game.screenshot()
        taken = time.monotonic()
        if all(c.holds(image) for c in GAME_OVER):
            raise EnemyEndedGame("an enemy ended the game while the ship moved")
        left = ship_columns(image)[0]
        track.append((taken, left))
        return left >= SHIP_EDGE
    poll("the ship at its right extreme while D is held", WAIT, probe, 0.0)
    return track


def check_steps(track, pressed):
    """Every place is a whole number of 7-pixel steps from the start, and
    never more steps than 60 frames a second allow since D was pressed at
    `pressed`: the frame limiter's deadlines are a period apart and the
    second moving frame's comes after the press, so n steps take more than
    n - 2 periods, however slow the machine. Prints the rate, a figure."""
    odd = [x for _, x in track if (x - SHIP_START) % SHIP_STEP]
    if odd:
        raise Failure(f"ship columns off the 7-pixel steps from {SHIP_START}: {odd}")
    for taken, x in track:
        steps, most = (x - SHIP_START) // SHIP_STEP, FPS * (taken - pressed) + 2
        if steps >= most:
            raise Failure(f"the ship made {steps} steps {(taken - pressed) * 1000:.0f} ms after D "
                          f"was pressed: more than {FPS} frames a second allow ({most:.1f})")
    moving = [(t, x) for t, x in track if SHIP_START < x < SHIP_EDGE]
    if len(moving) >= 2 and moving[-1][0] > moving[0][0]:
        (t0, x0), (t1, x1) = moving[0], moving[-1]
        print(f"held D: 7-pixel steps, {(x1 - x0) / SHIP_STEP / (t1 - t0):.1f} a second "
              f"({len(moving)} screenshots)")


def drive_right(game):
    """From the ship at its start: D held until the ship is at its right
    extreme, its steps checked on the way."""
    pressed = time.monotonic()
    game.key_down("d")
    try:
        track = ship_track(game)
        wait_in_play(game, "the ship at its right extreme while D is held", PLAY_AT_RIGHT_EDGE)
    except BaseException:
        game.key_up("d")
        raise
    check_steps(track, pressed)


def frames_run(game, frames=10):
    """Fires a bullet (Space) and waits until one has climbed `frames`
    steps of 10 pixels above the ship's top: proof that the game has run
    that many frames since, however slowly. For the checks that something
    stays as it is, which have no state of their own to wait for."""
    game.key("space")
    below = SHIP_ROWS[0] - BULLET_STEP * frames
    def probe():
        image = game.screenshot()
        if all(c.holds(image) for c in GAME_OVER):
            raise EnemyEndedGame("an enemy ended the game while a bullet climbed")
        white = image.encode(WHITE)
        for y in range(0, below):
            row = "".join("w" if v == white else "." for v in image.row(y, 0, 799))
            if "." + "w" * BULLET_W + "." in row:
                return True
        return None
    poll(f"a bullet {frames} frames above the ship", WAIT, probe, 0.0)


def play_level_one(game):
    """From the level-select screen: level 1, the ship driven to its right
    extreme, the shop opened there and closed again."""
    level_started = time.monotonic()
    game.key("1")
    wait_in_play(game, "the ship at its start after pressing 1", PLAY_AT_START)
    drive_right(game)
    # One xdotool call, so no time is lost between letting go and P.
    game.xdotool("keyup", "d", "key", "p")
    wait_in_play(game, "the shop after P", SHOP)
    print(f"shop open {(time.monotonic() - level_started) * 1000:.0f} ms after pressing 1")
    game.key("p")
    wait_in_play(game, "play again after a second P", PLAY_AFTER_SHOP)


def play_and_escape(server, binary):
    with Game(server, binary) as game:
        check_window(game)
        game.focus()
        game.wait_for_picture("the level-select screen", LEVEL_SELECT)

        game.key("KP_1")
        # About 25 frames at 60 per second.
        hold_for(game, "a keypad 1 on level select", LEVEL_SELECT, 0.4)

        play_until_checked(game, play_level_one)

        quit_by_key(game, "Escape")


def close_window(server, binary):
    with Game(server, binary) as game:
        check_window(game)
        game.wait_for_picture("the level-select screen", LEVEL_SELECT)
        started = time.monotonic()
        game.close_as_window_manager()
        expect_quick_exit(game, "WM_DELETE_WINDOW", started)


def run(binary):
    with XServer() as server:
        print("Xvfb on display", server.display)
        play_and_escape(server, binary)
        close_window(server, binary)


if __name__ == "__main__":
    sys.exit(script_main(__doc__, 1, run))
