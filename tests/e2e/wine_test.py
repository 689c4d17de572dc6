#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Windows build as a player gets it, run under Wine in a real X server
with a small window manager, against the native build.

    wine_test.py ZIP NATIVE_BINARY

The zip: it holds one folder with every file a player needs (the .exe, the
font, README.txt, the licences), its text files with Windows line ends and
every entry dated by the commit; the .exe imports only Windows' own DLLs
and carries the game's icon (packaging/icons/brelvane-shooter.ico) as its
resource. The port's own checks (tests/windows/port_test.cpp, built beside
the zip) pass under Wine. Under Wine: a window captioned "Brelvane Shooter", 800 x 600,
with the game's icon, whose level-select picture equals the native build's
pixel for pixel; 1 starts level 1; held D moves the ship in 7-pixel steps,
never faster than 60 frames a second; P opens the shop; F11 makes the window
cover the screen and gives it back; Escape exits 0; on level select the game
sleeps between frames (an upper bound on its CPU). With the font removed
from the unpacked folder the game exits non-zero with one line on stderr, and with no stderr at all it
shows that line in a message box. It prints the start-up times and frame
pacing of both builds, for docs/performance.md.

What Wine cannot show: real controllers through XInput (SDL's game
controllers start, but no device is there) and Windows' own timer
resolution (Wine's waitable timers run on Linux's clock).

The Wine prefix is made once, in ~/.cache/brelvane-shooter/ (or
$BRELVANE_WINEPREFIX), outside any clone.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
from types import SimpleNamespace

from xsession import (QUIT_WITHIN, RED, WAIT, Failure, Game, Hopeless, SomePixel, WindowManager,
                      XServer, frame_times, need_tools, pacing, poll, quit_by_key, script_main)
from window_test import (GAME_OVER, LEVEL_SELECT, PLAY_AT_START, CAPTION, SIZE, EnemyEndedGame,
                         play_level_one, play_until_checked, wait_in_play)
from display_test import geometry, wait_geometry
from window_icon_test import read_icon

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir)
ICO = os.path.join(SOURCE, "packaging", "icons", "brelvane-shooter.ico")
SCREEN = (1024, 768)

# Every file of the zip, under its one folder.
ZIP_FILES = {
    "brelvane-shooter.exe", "DejaVuSans-Bold.ttf", "README.txt", "LICENSE.txt",
    "licences/SDL2.txt", "licences/SDL2_ttf.txt", "licences/FreeType.txt",
    "licences/HarfBuzz.txt", "licences/DejaVu.txt", "licences/mingw-w64.txt",
    "licences/GCC-runtime.txt",
}
# Windows' own DLLs, which every Windows has: anything else (SDL2.dll,
# libstdc++-6.dll, libwinpthread-1.dll) a player would not have.
SYSTEM_DLLS = {
    "advapi32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
    "oleaut32.dll", "setupapi.dll", "shell32.dll", "user32.dll", "version.dll", "winmm.dll",
}
ICON_SIZES = (16, 32, 48, 256)
WINE_QUIT_WITHIN = 3 * QUIT_WITHIN  # Wine's process teardown is slower than a native exit
FONT_LINE = re.compile(r"^brelvane-shooter: no usable font: .*DejaVuSans-Bold\.ttf is missing$")


# -- the zip and the .exe ------------------------------------------------------

def unpack(zip_path, into):
    """Checks the zip's list of files and unpacks it; gives the game's folder."""
    with zipfile.ZipFile(zip_path) as archive:
        names = [n for n in archive.namelist() if not n.endswith("/")]
        folders = {n.split("/", 1)[0] for n in names}
        if len(folders) != 1:
            raise Failure(f"the zip should hold one folder, not {sorted(folders)}")
        folder = folders.pop()
        held = {n.split("/", 1)[1] for n in names}
        if held != ZIP_FILES:
            raise Failure(f"the zip's files differ: missing {sorted(ZIP_FILES - held)}, "
                          f"extra {sorted(held - ZIP_FILES)}")
        empty = [n for n in names if archive.getinfo(n).file_size == 0]
        if empty:
            raise Failure(f"empty files in the zip: {empty}")
        archive.extractall(into)
    print(f"zip: one folder {folder}/ with the {len(ZIP_FILES)} files, "
          f"{os.path.getsize(zip_path)} bytes")
    return os.path.join(into, folder)


def check_line_ends(zip_path):
    """Every text file with Windows line ends, as older Notepad needs them:
    no line feed without its carriage return, and no line left unended."""
    with zipfile.ZipFile(zip_path) as archive:
        wrong = []
        for name in archive.namelist():
            if not name.endswith(".txt"):
                continue
            text = archive.read(name)
            if text.count(b"\n") != text.count(b"\r\n") or not text.endswith(b"\r\n"):
                wrong.append(name)
    if wrong:
        raise Failure(f"text files with Unix line ends in the zip: {wrong}")
    print("line ends: every .txt of the zip ends its lines with CR LF")


def check_dates(zip_path):
    """Every entry dated by the commit the zip was made from (the last of
    this checkout), so that the same sources make the same bytes. A zip
    holds local times in steps of two seconds."""
    stamp = subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%ct"],
                           capture_output=True, text=True, check=False).stdout.strip()
    if not stamp:
        print("dates: not a git checkout, so no commit to date the zip by")
        return
    when = time.localtime(int(stamp))
    wanted = (*when[:5], when.tm_sec - when.tm_sec % 2)
    with zipfile.ZipFile(zip_path) as archive:
        wrong = {i.filename: i.date_time for i in archive.infolist() if i.date_time != wanted}
    if wrong:
        shown = ", ".join(f"{name} {date}" for name, date in sorted(wrong.items())[:3])
        raise Failure(f"{len(wrong)} zip entries not dated by the commit ({wanted}): {shown}")
    print(f"dates: every entry of the zip is the commit's, {time.strftime('%Y-%m-%d %H:%M', when)}")


def check_imports(exe):
    need_tools("x86_64-w64-mingw32-objdump")
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], capture_output=True,
                         text=True, check=True).stdout
    dlls = re.findall(r"DLL Name: (\S+)", out)
    if not dlls:
        raise Failure("objdump -p lists no imported DLL at all")
    foreign = [d for d in dlls if d.lower() not in SYSTEM_DLLS]
    if foreign:
        raise Failure(f"the .exe imports DLLs that are not Windows' own: {foreign}")
    if "(Windows GUI)" not in out:
        raise Failure("the .exe is not a windowed (GUI) program: a console would open with it")
    print(f"imports: only Windows' own DLLs ({', '.join(sorted(dlls, key=str.lower))})")


def resources(exe, work):
    """{(type, id): data} of the .exe's resources, read by windres into a
    .res file, whose layout is simple: one header and its data after another."""
    need_tools("x86_64-w64-mingw32-windres")
    res = os.path.join(work, "game.res")
    subprocess.run(["x86_64-w64-mingw32-windres", "-i", exe, "-J", "coff", "-O", "res", "-o", res],
                   check=True, capture_output=True)
    with open(res, "rb") as f:
        data = f.read()
    found, at = {}, 0
    while at + 8 <= len(data):
        size, header = struct.unpack_from("<II", data, at)
        # A type or name given by number is 0xFFFF and the number.
        type_mark, kind, name_mark, ident = struct.unpack_from("<HHHH", data, at + 8)
        if type_mark == 0xFFFF and name_mark == 0xFFFF:
            found[(kind, ident)] = data[at + header:at + header + size]
        at += (header + size + 3) & ~3
    return found


def check_icon(exe, work):
    """The .exe's icon group holds the four sizes, each the very picture of
    the checked-in .ico."""
    RT_ICON, RT_GROUP_ICON = 3, 14
    found = resources(exe, work)
    groups = [data for (kind, _), data in found.items() if kind == RT_GROUP_ICON]
    if len(groups) != 1:
        raise Failure(f"the .exe has {len(groups)} icon groups, not 1")
    group = groups[0]
    count = struct.unpack_from("<H", group, 4)[0]
    in_exe = {}
    for i in range(count):
        width, _, _, _, _, _, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        in_exe[width or 256] = found.get((RT_ICON, icon_id))
    with open(ICO, "rb") as f:
        ico = f.read()
    in_file = {}
    for i in range(struct.unpack_from("<H", ico, 4)[0]):
        width, _, _, _, _, _, length, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        in_file[width or 256] = ico[offset:offset + length]
    if tuple(sorted(in_exe)) != ICON_SIZES:
        raise Failure(f"the .exe's icon has the sizes {sorted(in_exe)}, not {list(ICON_SIZES)}")
    wrong = [size for size in ICON_SIZES if in_exe[size] != in_file.get(size)]
    if wrong:
        raise Failure(f"the .exe's icon pictures at {wrong} px differ from {ICO}")
    print(f"icon: the .exe carries the game's icon at {', '.join(map(str, ICON_SIZES))} px")


# The window's icon, as Wine hands it to the window manager (_NET_WM_ICON, at
# Windows' icon size, scaled by Wine): points well inside the icon's boxes, in
# the icon's 128 units, so that any scaling keeps their colours.
ICON_POINTS = [
    ("the ship", 40, 106, 0xFFFFFFFF),
    ("the red enemy", 26, 29, 0xFFFF0000),
    ("the blue enemy", 102, 23, 0xFF0000FF),
    ("the pink enemy", 116, 120, 0xFFFFC0CB),
    ("the black field", 64, 64, 0xFF000000),
    ("the top-right corner", 127, 0, 0xFF000000),
]


def check_window_icon(game):
    """The window shows the game's icon (set at start-up, as on Linux)."""
    def read():
        values = read_icon(game.server, game.window)
        width, height = values[0], values[1]
        if width != height or len(values) < 2 + width * height:
            raise Failure(f"_NET_WM_ICON is not one square picture: {width} x {height}")
        return width, values[2:2 + width * width]
    size, pixels = poll("the window's _NET_WM_ICON", WAIT, read)
    wrong = []
    for name, x, y, colour in ICON_POINTS:
        px, py = x * size // 128, y * size // 128
        got = pixels[py * size + px] & 0xFFFFFFFF
        if got != colour:
            wrong.append(f"{name} at ({px}, {py}) is {got:#010x}, not {colour:#010x}")
    if wrong:
        raise Failure("the window's icon is not the game's: " + "; ".join(wrong))
    print(f"window icon: the game's, {size} x {size} (_NET_WM_ICON)")


# -- Wine --------------------------------------------------------------------

def wine_binary():
    for path in ("/usr/lib/wine/wine64", "/usr/lib/wine/wine"):
        if os.access(path, os.X_OK):
            return path
    need_tools("wine")
    return shutil.which("wine")


def wine_env(prefix):
    # No debug lines, and no offer to install Mono or Gecko, which the game
    # never uses.
    return {"WINEPREFIX": prefix, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}


def wineserver(prefix, *args):
    path = shutil.which("wineserver") or "/usr/lib/wine/wineserver64"
    subprocess.run([path, *args], env={**os.environ, **wine_env(prefix)}, check=False,
                   timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def wine_prefix():
    """The prefix, made on first use (about ten seconds) and kept."""
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    prefix = os.environ.get("BRELVANE_WINEPREFIX") or os.path.join(cache, "brelvane-shooter",
                                                                   "wine-prefix")
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        os.makedirs(prefix, exist_ok=True)
        started = time.monotonic()
        env = {**os.environ, **wine_env(prefix)}
        env.pop("DISPLAY", None)
        subprocess.run([wine_binary(), "wineboot", "--init"], env=env, check=True, timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wineserver(prefix, "-w")
        print(f"made the Wine prefix {prefix} in {time.monotonic() - started:.1f} s")
    return prefix


class WineGame(Game):
    """The unpacked .exe under Wine, started in its folder as Explorer
    starts a program."""

    def __init__(self, server, folder, prefix):
        exe = os.path.join(folder, "brelvane-shooter.exe")
        super().__init__(server, exe, command=[wine_binary(), exe], cwd=folder,
                         extra_env=wine_env(prefix))


# -- the runs ----------------------------------------------------------------

def picture(image):
    return [image.row(y, 0, SIZE[0] - 1) for y in range(SIZE[1])]


def native_level_select(server, binary):
    """The native build's level-select picture."""
    with Game(server, binary) as game:
        image = game.wait_for_picture("the native level-select screen", LEVEL_SELECT)
        game.focus()
        game.key("Escape")
        game.wait_exit(time.monotonic(), QUIT_WITHIN)
    return picture(image)


# The ship swept left and right with held keys for the frame watch: it moves
# 7 pixels every frame and never reaches an edge (from 375: to 585, 165,
# 585, 165), so every frame draws something that the X server reports.
SWEEP = (("d", 0.5), ("a", 1.0), ("d", 1.0), ("a", 1.0))


def sweep_pacing(server, game):
    """Frame pacing in play, as the X server sees the frames arrive."""
    seconds = sum(hold for _, hold in SWEEP)
    measured = []
    watch = threading.Thread(target=lambda: measured.append(
        frame_times(server.display, game.window, seconds)))
    watch.start()
    try:
        held = None
        for key, hold in SWEEP:
            game.xdotool(*(["keyup", held] if held else []), "keydown", key)
            held = key
            time.sleep(hold)
    finally:
        game.xdotool("keyup", held or "d")
        watch.join()
    if all(c.holds(game.screenshot()) for c in GAME_OVER):
        raise EnemyEndedGame("an enemy ended the game during the frame watch")
    return pacing(measured[0])


def figures(server, game):
    """Start-up (the window shown, level select drawn) and frame pacing, in
    a fresh run of either build: for docs/performance.md."""
    game.wait_for_picture("the level-select screen", LEVEL_SELECT)
    drawn = time.monotonic()
    game.focus()
    for _ in range(5):
        game.key("1")
        wait_in_play(game, "the ship at its start after pressing 1", PLAY_AT_START)
        try:
            paced = sweep_pacing(server, game)
            break
        except EnemyEndedGame:
            game.key("r")
            game.wait_for_picture("the level-select screen after R", LEVEL_SELECT)
    else:
        raise Failure("an enemy ended each of 5 games during the frame watch")
    game.key("Escape")
    game.wait_exit(time.monotonic(), WINE_QUIT_WITHIN)
    rate, median, p99 = paced
    return (f"window after {(game.mapped - game.started) * 1000:.0f} ms, level select drawn "
            f"after {(drawn - game.started) * 1000:.0f} ms; in play {rate:.1f} frames/s, "
            f"intervals median {median * 1000:.2f} ms, p99 {p99 * 1000:.2f} ms")


def same_picture(game, wanted):
    def probe():
        got = picture(game.screenshot())
        differ = sum(a != b for got_row, want_row in zip(got, wanted)
                     for a, b in zip(got_row, want_row))
        if differ:
            raise Failure(f"{differ} pixels differ from the native frame")
        return True
    poll("the level-select picture to equal the native one", WAIT, probe, 0.05)


def full_screen(game):
    windowed = geometry(game)
    game.key("F11")
    wait_geometry(game, "the window covering the screen after F11", (0, 0, *SCREEN))
    # The hit-point line, at (700, 40) in the frame, at 1024 / 800 = 1.28 times.
    game.wait_for_picture("the scaled picture", [SomePixel("red hit-point line, scaled", RED,
                                                           896, 51, 1023, 100)])
    game.key("F11")
    wait_geometry(game, "the window back at its place after F11 again", windowed)
    print("F11: the window covered the screen, and came back")


def wine_game(server, folder, prefix, native):
    with WineGame(server, folder, prefix) as game:
        caption = game.caption()
        if caption != CAPTION:
            raise Failure(f"caption is {caption!r}, not {CAPTION!r}")
        if game.size() != SIZE:
            raise Failure(f"window is {game.size()}, not {SIZE}")
        check_window_icon(game)
        game.wait_for_picture("the level-select screen", LEVEL_SELECT)
        print(f"Wine, first start (its server starting too): window after "
              f"{(game.mapped - game.started) * 1000:.0f} ms")
        same_picture(game, native)
        print("level select: the same pixels as the native build's")
        game.focus()
        play_until_checked(game, play_level_one)
        full_screen(game)
        quit_by_key(game, "Escape", WINE_QUIT_WITHIN)


# The port's own checks, built by tools/windows.sh beside the zip.
PORT_TEST = "brelvane-windows-port-test.exe"


def port_checks(zip_path, prefix):
    """What the port decides by itself (tests/windows/port_test.cpp): which
    standard error handles take the failure line, Wine handing a program
    only those of a file type, and the frame limiter's sleep on the plain
    timer of a Windows older than 10 1803."""
    exe = os.path.join(os.path.dirname(os.path.abspath(zip_path)), PORT_TEST)
    if not os.path.exists(exe):
        raise Failure(f"{exe} is missing: tools/windows.sh builds it beside the zip")
    env = {**os.environ, **wine_env(prefix)}
    env.pop("DISPLAY", None)
    result = subprocess.run([wine_binary(), exe], env=env, capture_output=True, text=True,
                            timeout=120)
    lines = result.stdout.splitlines()
    for line in lines:
        print(f"port: {line}")
    if result.returncode != 0:
        failed = [line for line in lines if line.startswith("FAIL")] or [result.stderr.strip()]
        raise Failure(f"the port's checks exit {result.returncode}: {'; '.join(failed)}")


# Level select, where nothing moves, costs the game a few per cent of a core
# under Wine; a frame limiter that waits by spinning costs most of one.
IDLE_CPU_AT_MOST = 0.4  # of one core
IDLE_SECONDS = 3.0


def cpu_seconds(pid):
    """The user and system time of a process, all its threads."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def idle_cpu(server, folder, prefix):
    """On level select the game sleeps between frames: an upper bound on its
    CPU, which a loaded machine can only lower."""
    with WineGame(server, folder, prefix) as game:
        game.wait_for_picture("the level-select screen", LEVEL_SELECT)
        used, started = cpu_seconds(game.process.pid), time.monotonic()
        time.sleep(IDLE_SECONDS)
        share = (cpu_seconds(game.process.pid) - used) / (time.monotonic() - started)
        if share > IDLE_CPU_AT_MOST:
            raise Failure(f"on level select the game takes {share:.0%} of a core, over "
                          f"{IDLE_CPU_AT_MOST:.0%}: its frame limiter does not sleep")
        game.focus()
        quit_by_key(game, "Escape", WINE_QUIT_WITHIN)
    print(f"level select: {share:.0%} of a core (at most {IDLE_CPU_AT_MOST:.0%})")


def without_font(server, folder, prefix):
    """The font removed: exit non-zero, one line on stderr."""
    os.remove(os.path.join(folder, "DejaVuSans-Bold.ttf"))
    exe = os.path.join(folder, "brelvane-shooter.exe")
    env = {**server.env(), **wine_env(prefix)}
    result = subprocess.run([wine_binary(), exe], cwd=folder, env=env, capture_output=True,
                            text=True, timeout=60)
    lines = result.stderr.splitlines()
    if result.returncode == 0:
        raise Failure("without its font the game exited 0")
    if len(lines) != 1 or not FONT_LINE.match(lines[0]):
        raise Failure(f"without its font stderr is {result.stderr!r}, not one line naming it")
    print(f"without the font: exit {result.returncode}, stderr {lines[0]!r}")


def without_stderr(server, folder, prefix):
    """Started as Explorer starts a program when a player double-clicks it,
    with no console and no stderr (Wine's `start`): the same line in a
    message box instead, and the exit status once it is dismissed."""
    exe = os.path.join(folder, "brelvane-shooter.exe")
    env = {**server.env(), **wine_env(prefix)}
    # By its Windows name, in its folder: `start` reads a Unix path as switches.
    process = subprocess.Popen([wine_binary(), "start", "/wait", "brelvane-shooter.exe"],
                               cwd=folder, env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    try:
        def find():
            if process.poll() is not None:
                raise Hopeless(f"the game exited with {process.returncode} and no message box")
            out = server.run("xdotool", "search", "--onlyvisible", "--name", CAPTION,
                             check=False)
            # The game's window shows for a moment before the font is looked
            # for; one that has gone since fails here and is looked for again.
            for box in map(int, out.split()):
                size = tuple(geometry(SimpleNamespace(server=server, window=box))[2:])
                if size != SIZE:
                    return box, *size
            return None
        box, width, height = poll("a message box captioned " + repr(CAPTION), 30.0, find, 0.1)
        server.run("xdotool", "windowfocus", "--sync", str(box), "key", "Return")
        _, stderr = process.communicate(timeout=20)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    if process.returncode == 0:
        raise Failure("after the message box the exit status is 0")
    if stderr.strip():
        raise Failure(f"with no stderr open the line still went to stderr: {stderr!r}")
    print(f"without stderr: a {width} x {height} message box, then exit {process.returncode}")


def run(zip_path, native_binary):
    with tempfile.TemporaryDirectory(prefix="brelvane-wine-") as work:
        folder = unpack(zip_path, work)
        check_line_ends(zip_path)
        check_dates(zip_path)
        exe = os.path.join(folder, "brelvane-shooter.exe")
        check_imports(exe)
        check_icon(exe, work)
        prefix = wine_prefix()
        # A Wine server left from another run would keep that run's display.
        wineserver(prefix, "-k")
        port_checks(zip_path, prefix)
        try:
            with XServer(f"{SCREEN[0]}x{SCREEN[1]}x24") as server, WindowManager(server):
                native = native_level_select(server, native_binary)
                wine_game(server, folder, prefix, native)
                with Game(server, native_binary) as game:
                    print("native:", figures(server, game))
                with WineGame(server, folder, prefix) as game:
                    print("Wine:", figures(server, game))
                idle_cpu(server, folder, prefix)
                without_font(server, folder, prefix)
                without_stderr(server, folder, prefix)
        finally:
            wineserver(prefix, "-k")


if __name__ == "__main__":
    sys.exit(script_main(__doc__, 2, run))
