#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The window's class is the desktop id, as the desktop entry's
StartupWMClass says, whatever the executable is called: read with xprop
(WM_CLASS, instance and class) from the game as built, from a renamed copy
of it, and from a copy whose environment names a class of its own, which
wins.

    window_class_test.py BINARY DESKTOP_ENTRY
"""

import os
import re
import shutil
import sys
import tempfile

from xsession import WAIT, Failure, Game, XServer, need_tools, poll, script_main

APP_ID = "org.brelvane_shooter.BrelvaneShooter"

# name of the executable, extra environment, the WM_CLASS expected (None: the
# desktop entry's StartupWMClass)
CASES = [
    ("brelvane-shooter", {}, None),
    ("renamed-shooter", {}, None),
    ("renamed-shooter", {"SDL_VIDEO_X11_WMCLASS": "chosen-by-the-user"}, "chosen-by-the-user"),
]


class NamedGame(Game):
    def __init__(self, server, binary, extra_env):
        super().__init__(server, binary)
        self.extra_env = extra_env

    def game_env(self):
        env = super().game_env()
        for name in ("SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"):
            env.pop(name, None)
        env.update(self.extra_env)
        return env


def startup_wm_class(desktop_entry):
    with open(desktop_entry, encoding="utf-8") as entry:
        found = re.search(r"^StartupWMClass=(.*)$", entry.read(), re.M)
    if not found:
        raise Failure(f"{desktop_entry} has no StartupWMClass")
    return found.group(1)


def read_class(server, window):
    out = server.run("xprop", "-id", str(window), "WM_CLASS")
    names = re.findall(r'"([^"]*)"', out)
    if len(names) != 2:
        raise Failure(f"no WM_CLASS yet: {out.strip()}")
    return tuple(names)


def run(binary, desktop_entry):
    need_tools("xprop")
    entry_class = startup_wm_class(desktop_entry)
    if entry_class != APP_ID:
        raise Failure(f"StartupWMClass is {entry_class!r}, not the desktop id {APP_ID!r}")
    wrong = []
    with tempfile.TemporaryDirectory() as work, XServer() as server:
        for name, extra_env, expected in CASES:
            copy = os.path.join(work, name)
            if not os.path.exists(copy):
                shutil.copy2(binary, copy)
            want = (expected or entry_class,) * 2
            with NamedGame(server, copy, extra_env) as game:
                got = poll("the window's WM_CLASS", WAIT, lambda: read_class(server, game.window))
            where = f"{name} with {extra_env}" if extra_env else name
            if got != want:
                wrong.append(f"{where}: WM_CLASS is {got}, not {want}")
            else:
                print(f"{where}: WM_CLASS {got[1]}")
    if wrong:
        raise Failure("; ".join(wrong))


if __name__ == "__main__":
    sys.exit(script_main(__doc__, 2, run))
