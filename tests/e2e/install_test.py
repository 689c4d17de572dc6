#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Installs the game as a system and as a user would, without root, checks
each installed tree and starts the installed game the way its menu entry
does, in a real X server, as far as its window and Escape.

    install_test.py CMAKE SOURCE_DIR BUILD_DIR

System: `cmake --install BUILD_DIR --prefix /usr` into a DESTDIR, the tree of
the Debian package. User: the first shell block of the README's Install
section, run as written in a copy of the source with HOME in a temporary
directory, which must install into ~/.local with the game in ~/.local/bin.
"""

import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

from xsession import QUIT_WITHIN, Failure, Game, XServer, script_main
APP_ID = "org.brelvane_shooter.BrelvaneShooter"
ICON_NAME = "brelvane-shooter"
ICON_SIZES = (48, 64, 128, 256)
COPYRIGHT = "Copyright (c) 2026 The Brelvane Shooter developers"
# Debian's default PATH for users; ~/.profile adds ~/.local/bin when it exists.
DEBIAN_PATH = ("/usr/local/bin", "/usr/bin", "/bin", "/usr/local/games", "/usr/games")


def run(command, what, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, timeout=240, **kwargs)
    if result.returncode != 0:
        raise Failure(f"{what} failed ({result.returncode}): "
                      f"{(result.stderr or result.stdout).strip()[-2000:]}")
    return result


def readme_install_block(source_dir):
    with open(os.path.join(source_dir, "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    section = re.search(r"^## Install\n(.*?)(?=^## |\Z)", text, re.M | re.S)
    block = section and re.search(r"^```sh\n(.*?)^```", section.group(1), re.M | re.S)
    if not block:
        raise Failure("README.md has no ```sh block in its Install section")
    return block.group(1)


def read_fields(path):
    with open(path, encoding="utf-8") as entry:
        lines = entry.read().splitlines()
    if not lines or lines[0] != "[Desktop Entry]":
        raise Failure(f"{path} does not start with [Desktop Entry]")
    return dict(line.split("=", 1) for line in lines[1:] if "=" in line)


def png_size(path):
    with open(path, "rb") as image:
        head = image.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise Failure(f"{path} is not a PNG file")
    return struct.unpack(">II", head[16:24])


def check_tree(root, gamedir, path_dirs):
    """Checks the installed tree under `root` (a prefix as installed) and
    returns the command line that its desktop entry runs, resolved on
    `path_dirs` (directories under `root`)."""
    def need(relative):
        path = os.path.join(root, relative)
        if not os.path.isfile(path):
            raise Failure(f"{relative} is not installed under {root}")
        return path

    game = need(f"{gamedir}/brelvane-shooter")
    if not os.access(game, os.X_OK):
        raise Failure(f"{gamedir}/brelvane-shooter is installed but not executable")
    need("share/man/man6/brelvane-shooter.6")

    with open(need("share/doc/brelvane-shooter/LICENSE"), encoding="utf-8") as licence:
        text = licence.read()
    if not text.startswith("MIT License") or COPYRIGHT not in text:
        raise Failure("the installed LICENSE is not the MIT licence with the project's copyright")

    for size in ICON_SIZES:
        relative = f"share/icons/hicolor/{size}x{size}/apps/{ICON_NAME}.png"
        if png_size(need(relative)) != (size, size):
            raise Failure(f"{relative} is {png_size(need(relative))}, not {size} x {size}")
    svg = ElementTree.parse(need(f"share/icons/hicolor/scalable/apps/{ICON_NAME}.svg")).getroot()
    if svg.tag != "{http://www.w3.org/2000/svg}svg" or svg.get("viewBox") != "0 0 128 128":
        raise Failure(f"the scalable icon is not a 128 x 128 SVG: {svg.tag} {svg.get('viewBox')}")

    desktop_id = f"{APP_ID}.desktop"
    meta = ElementTree.parse(need(f"share/metainfo/{APP_ID}.metainfo.xml")).getroot()
    found = {"id": meta.findtext("id"), "launchable": meta.findtext("launchable[@type='desktop-id']"),
             "icon": meta.findtext("icon[@type='stock']"),
             "content_rating": meta.find("content_rating[@type='oars-1.1']") is not None,
             "developer": meta.findtext("developer/name"),
             "bugtracker": meta.findtext("url[@type='bugtracker']"),
             "source": meta.findtext("url[@type='vcs-browser']"),
             # The picture scales to any window: a small screen is no reason
             # to refuse the game.
             "display_length": (meta.findtext("recommends/display_length"),
                                meta.find("requires") is not None)}
    wanted = {"id": APP_ID, "launchable": desktop_id, "icon": ICON_NAME, "content_rating": True,
              "developer": "The Brelvane Shooter developers",
              "bugtracker": "https://brelvane-shooter.org/issues/",
              "source": "https://brelvane-shooter.org/source/",
              "display_length": ("600", False)}
    if found != wanted:
        raise Failure(f"metainfo says {found}, not {wanted}")

    fields = read_fields(need(f"share/applications/{desktop_id}"))
    for key, value in {"Type": "Application", "Icon": ICON_NAME,
                       "Categories": "Game;ArcadeGame;", "StartupWMClass": APP_ID}.items():
        if fields.get(key) != value:
            raise Failure(f"{desktop_id}: {key} is {fields.get(key)!r}, not {value!r}")
    command = shlex.split(fields.get("Exec", ""))
    search = os.pathsep.join(os.path.join(root, d) for d in path_dirs)
    found_game = command and shutil.which(command[0], path=search)
    if not found_game or not os.path.samefile(found_game, game):
        raise Failure(f"{desktop_id}: Exec={fields.get('Exec')!r} does not find the installed "
                      f"game on the PATH {search}")
    return [found_game] + command[1:]


def start_from_menu(command, where):
    with XServer() as server, Game(server, command[0]) as game:
        if game.caption() != "Brelvane Shooter":
            raise Failure(f"the {where} game's window is captioned {game.caption()!r}")
        game.focus()
        started = time.monotonic()
        game.key("Escape")
        status = game.wait_exit(started, QUIT_WITHIN)
        if status != 0:
            raise Failure(f"the {where} game exited with {status} after Escape")
        print(f"{where} install: the menu entry's command opened the window, Escape gave "
              f"exit 0 after {(time.monotonic() - started) * 1000:.0f} ms")


def system_install(cmake, build_dir, work):
    destdir = os.path.join(work, "root")
    run([cmake, "--install", build_dir, "--prefix", "/usr"], "cmake --install --prefix /usr",
        env=dict(os.environ, DESTDIR=destdir))
    usr = os.path.join(destdir, "usr")
    path_dirs = [os.path.relpath(d, "/usr") for d in DEBIAN_PATH if d.startswith("/usr/")]
    return check_tree(usr, "games", path_dirs)


def user_install(source_dir, work):
    block = readme_install_block(source_dir)
    copy = os.path.join(work, "source")
    shutil.copytree(source_dir, copy, ignore=shutil.ignore_patterns("build", ".git"))
    home = os.path.join(work, "home")
    os.mkdir(home)
    run(["bash", "-euo", "pipefail", "-c", block], "the README's install commands",
        cwd=copy, env=dict(os.environ, HOME=home))
    return check_tree(os.path.join(home, ".local"), "bin", ["bin"])


def test(cmake, source_dir, build_dir):
    with tempfile.TemporaryDirectory(prefix="brelvane-install-") as work:
        start_from_menu(system_install(cmake, build_dir, work), "system")
        start_from_menu(user_install(source_dir, work), "user")


if __name__ == "__main__":
    sys.exit(script_main(__doc__, 3, test))
