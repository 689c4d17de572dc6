#!/usr/bin/env python3
"""Installs a build into a fresh temporary prefix, without root, and runs the
installed game in a real X server as far as its window and Escape.

    install_test.py CMAKE BUILD_DIR GAME_PATH OTHER_PATH...

The paths are relative to the prefix; GAME_PATH is the executable.
"""

import os
import subprocess
import sys
import tempfile
import time

from xsession import Failure, Game, XServer, report

QUIT_WITHIN = 1.0


def install(cmake, build_dir, prefix):
    result = subprocess.run([cmake, "--install", build_dir, "--prefix", prefix],
                            capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise Failure(f"cmake --install failed ({result.returncode}): {result.stderr.strip()}")


def check_files(prefix, paths):
    for path in paths:
        if not os.path.isfile(os.path.join(prefix, path)):
            raise Failure(f"{path} is not installed under the prefix")
    game = paths[0]
    if not os.access(os.path.join(prefix, game), os.X_OK):
        raise Failure(f"{game} is installed but not executable")
    # A desktop entry names the game as it is found on PATH.
    wanted = {"Exec": os.path.basename(game), "Categories": "Game;ArcadeGame;"}
    for path in (p for p in paths if p.endswith(".desktop")):
        with open(os.path.join(prefix, path), encoding="utf-8") as entry:
            fields = dict(line.split("=", 1) for line in entry.read().splitlines()
                          if "=" in line)
        for key, value in wanted.items():
            if fields.get(key) != value:
                raise Failure(f"{path}: {key} is {fields.get(key)!r}, not {value!r}")


def run_installed(game_path):
    with XServer() as server, Game(server, game_path) as game:
        if game.caption() != "Brelvane Shooter":
            raise Failure(f"the installed game's window is captioned {game.caption()!r}")
        game.focus()
        started = time.monotonic()
        game.key("Escape")
        status = game.wait_exit(started, QUIT_WITHIN)
        if status != 0:
            raise Failure(f"the installed game exited with {status} after Escape")
        print(f"installed game: window opened, Escape gave exit 0 after "
              f"{(time.monotonic() - started) * 1000:.0f} ms")


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    cmake, build_dir, *paths = sys.argv[1:]

    def run():
        with tempfile.TemporaryDirectory(prefix="brelvane-install-") as prefix:
            install(cmake, build_dir, prefix)
            check_files(prefix, paths)
            run_installed(os.path.join(prefix, paths[0]))

    return report(run)


if __name__ == "__main__":
    sys.exit(main())
