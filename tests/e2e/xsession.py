# SPDX-License-Identifier: MIT
"""A private X server and the few things the window tests do with it.

Only the standard library: the X tools come from Debian packages (xvfb,
xdotool, x11-utils, x11-apps), screenshots are read from xwd's own format here,
and the one thing no tool of Debian 12 does for us (ask a window to close the
way a window manager does) goes through libX11 with ctypes.

Nothing here sleeps for a fixed time: every wait polls with a deadline and
fails with a message that names what it waited for. The deadlines are
generous (WAIT): load only slows a game down, and a wait ends as soon as
its state comes, so a busy machine takes longer but never fails a test.
"""

import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import struct
import sys
import subprocess
import time

SCREEN_DEPTH = "1024x768x24"
WAIT = 30.0  # seconds for a state to come (a window, a picture) before a wait fails
LSAN_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                                 "lsan.supp")


def _die_with_parent():
    # Even a test killed outright (SIGKILL) must not leave an X server or a
    # game behind: the kernel sends SIGTERM to the child when we go.
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_PDEATHSIG = 1
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class Failure(Exception):
    """A check that did not hold; the message says which and why."""


def need_tools(*names):
    missing = [n for n in names if shutil.which(n) is None]
    if missing:
        raise Failure("missing tools: " + ", ".join(missing) +
                      " (bash tools/deps.sh test installs them)")


class Hopeless(Failure):
    """A failure that waiting longer cannot mend (the game has exited)."""


def poll(what, timeout, probe, interval=0.02):
    """Calls `probe` until it returns something other than None or False.

    Returns that value; after `timeout` seconds fails, naming `what`.
    """
    deadline = time.monotonic() + timeout
    last_note = ""
    while True:
        try:
            value = probe()
        except Hopeless:
            raise
        except Failure as note:
            value, last_note = None, str(note)
        if value is not None and value is not False:
            return value
        if time.monotonic() >= deadline:
            detail = f" (last: {last_note})" if last_note else ""
            raise Failure(f"timed out after {timeout:.1f} s waiting for {what}{detail}")
        time.sleep(interval)


class XServer:
    """An Xvfb on a display number it picks itself (-displayfd), so several
    runs side by side never fight over one. -noreset: by default the server
    resets when its last client leaves, and a game started during that reset
    cannot open the display. Use it as a context manager: the
    server goes away however the block ends."""

    def __init__(self, screen=SCREEN_DEPTH):
        self.screen = screen
        self.process = None
        self.display = None

    def __enter__(self):
        need_tools("Xvfb")
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset", "-screen", "0",
             self.screen],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_die_with_parent)
        os.close(write_end)
        try:
            number = self._read_display_number(read_end)
        except BaseException:
            self.stop()
            raise
        finally:
            os.close(read_end)
        self.display = f":{number}"
        return self

    def _read_display_number(self, fd):
        # Xvfb writes the number and a newline once it accepts clients; if it
        # dies first the pipe closes empty.
        deadline = time.monotonic() + WAIT
        text = b""
        os.set_blocking(fd, False)
        while not text.endswith(b"\n"):
            try:
                chunk = os.read(fd, 64)
                if not chunk:
                    raise Failure(f"Xvfb exited with {self.process.wait()} before "
                                  "naming its display")
                text += chunk
            except BlockingIOError:
                if time.monotonic() >= deadline:
                    raise Failure(f"timed out after {WAIT:.1f} s waiting for Xvfb to name its display")
                time.sleep(0.01)
        return int(text.strip())

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def __exit__(self, *exc):
        self.stop()
        return False

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        # The game must choose X11 itself; a leftover driver choice (dummy,
        # wayland) would test something else.
        for name in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "XAUTHORITY"):
            env.pop(name, None)
        return env

    def run(self, *args, check=True):
        result = subprocess.run(list(args), env=self.env(), capture_output=True, text=True,
                                timeout=WAIT)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(args)} failed ({result.returncode}): "
                          f"{result.stderr.strip()}")
        return result.stdout


class Game:
    """One run of the game binary on a given X server. `command` runs it
    another way (the Windows build under Wine: the command line, the folder
    to start in, the variables to add); `started` is when it was started and
    `mapped` when its window showed (time.monotonic() readings)."""

    def __init__(self, server, binary, command=None, cwd=None, extra_env=None):
        self.server = server
        self.binary = binary
        self.command = command or [binary]
        self.cwd = cwd
        self.extra_env = extra_env or {}
        self.process = None
        self.window = None
        self.started = self.mapped = None

    def __enter__(self):
        need_tools("xdotool", "xwininfo", "xwd")
        self.started = time.monotonic()
        self.process = subprocess.Popen(self.command, env=self.game_env(), cwd=self.cwd,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True, preexec_fn=_die_with_parent)
        self.window = poll("the game's window to be mapped", WAIT, self._find_window, 0.05)
        self.mapped = time.monotonic()
        return self

    def game_env(self):
        env = self.server.env()
        env.update(self.extra_env)
        # In a sanitizer build LeakSanitizer stays on, so a leak in the game's
        # own code fails the run at exit. The one leak of a system library
        # under SDL (libdbus keeps the read buffer of the D-Bus connection
        # that SDL's X11 start-up opens) is suppressed by name. A build
        # without sanitizers ignores the variable.
        options = env.get("LSAN_OPTIONS", "")
        env["LSAN_OPTIONS"] = ((options + ":" if options else "") +
                               f"suppressions={LSAN_SUPPRESSIONS}:print_suppressions=0")
        return env

    def _find_window(self):
        if self.process.poll() is not None:
            raise Hopeless(f"the game exited with {self.process.returncode} before its window "
                          f"appeared: {self.process.stderr.read().strip()}")
        out = self.server.run("xdotool", "search", "--onlyvisible", "--pid",
                              str(self.process.pid), check=False)
        ids = out.split()
        return int(ids[0]) if ids else None

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for stream in (self.process.stdout, self.process.stderr):
            stream.close()
        return False

    # -- what the window says about itself --

    def caption(self):
        return self.server.run("xdotool", "getwindowname", str(self.window)).rstrip("\n")

    def size(self):
        width = height = None
        for line in self.server.run("xwininfo", "-id", str(self.window)).splitlines():
            key, _, value = line.strip().partition(":")
            if key == "Width":
                width = int(value)
            elif key == "Height":
                height = int(value)
        return width, height

    # -- input --

    def focus(self):
        self.server.run("xdotool", "windowfocus", str(self.window))

    def xdotool(self, *args):
        """Key commands go through XTEST, as from a real keyboard, to the
        window that has the focus."""
        self.server.run("xdotool", *args)

    def key(self, *names):
        self.xdotool("key", "--delay", "20", *names)

    def key_down(self, name):
        self.xdotool("keydown", name)

    def key_up(self, name):
        self.xdotool("keyup", name)

    def close_as_window_manager(self):
        send_delete_window(self.server.display, self.window)

    def wait_exit(self, started, within):
        """The exit status, if the process ends within `within` seconds of the
        moment `started` (a time.monotonic() reading); else a failure."""
        remaining = max(0.0, started + within - time.monotonic())
        try:
            return self.process.wait(timeout=remaining)
        except subprocess.TimeoutExpired:
            raise Failure(f"the game still ran {within:.1f} s after being told to quit")

    # -- pixels --

    def screenshot(self):
        data = subprocess.run(["xwd", "-silent", "-id", str(self.window)],
                              env=self.server.env(), capture_output=True, timeout=WAIT)
        if data.returncode != 0:
            raise Failure("xwd failed: " + data.stderr.decode(errors="replace").strip())
        return XwdImage(data.stdout)

    def wait_for_picture(self, what, checks, timeout=WAIT):
        """Polls screenshots until every check of the table holds; returns the
        image. On timeout the message lists the checks that still failed."""
        def probe():
            image = self.screenshot()
            wrong = [c.describe(image) for c in checks if not c.holds(image)]
            if wrong:
                raise Failure("; ".join(wrong))
            return image
        return poll(what, timeout, probe, 0.03)


class WindowManager:
    """evilwm on the server: small, and it honours full-screen requests
    (_NET_WM_STATE_FULLSCREEN). No border, so a window's frame is the window.
    Xvfb has no core fonts but the cursor font, and evilwm needs one."""

    def __init__(self, server):
        self.server = server
        self.process = None

    def __enter__(self):
        need_tools("evilwm", "xprop")
        self.process = subprocess.Popen(["evilwm", "-bw", "0", "-fn", "cursor"],
                                        env=self.server.env(), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)

        def ready():
            if self.process.poll() is not None:
                raise Failure(f"evilwm exited with {self.process.returncode}: "
                              f"{self.process.stderr.read().strip()}")
            out = self.server.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
            return "window id" in out
        poll("the window manager to start", WAIT, ready, 0.05)
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=5)
        self.process.stderr.close()
        return False


# -- screenshots ----------------------------------------------------------

class XwdImage:
    """The pixels of an xwd dump of a true-colour window (ZPixmap)."""

    HEADER = struct.Struct(">25I")

    def __init__(self, blob):
        fields = self.HEADER.unpack_from(blob)
        (header_size, _version, pixmap_format, _depth, width, height, _xoffset, byte_order,
         _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual_class, red_mask,
         green_mask, blue_mask, _bits_per_rgb, _entries, ncolors) = fields[:20]
        if pixmap_format != 2 or bits_per_pixel not in (24, 32):
            raise Failure(f"unexpected xwd image: format {pixmap_format}, "
                          f"{bits_per_pixel} bits per pixel")
        self.width, self.height = width, height
        self._data = blob[header_size + 12 * ncolors:]
        self._stride = bytes_per_line
        self._bytes = bits_per_pixel // 8
        self._order = "little" if byte_order == 0 else "big"
        self._masks = (red_mask, green_mask, blue_mask)
        self._colour_bits = red_mask | green_mask | blue_mask
        # Whole 32-bit words in this machine's byte order can be read as an
        # array, which makes checking large boxes cheap.
        self._words = None
        if self._bytes == 4 and self._order == sys.byteorder and self._stride % 4 == 0:
            usable = len(self._data) - len(self._data) % 4
            self._words = memoryview(self._data[:usable]).cast("I")

    def _check_inside(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise Failure(f"({x}, {y}) lies outside the {self.width} x {self.height} window")

    def _raw(self, x, y):
        at = y * self._stride + x * self._bytes
        return int.from_bytes(self._data[at:at + self._bytes], self._order) & self._colour_bits

    def pixel(self, x, y):
        self._check_inside(x, y)
        value = self._raw(x, y)
        return tuple(_channel(value, mask) for mask in self._masks)

    def encode(self, colour):
        """The pixel value that `colour` has in this image."""
        return sum(_unchannel(c, mask) for c, mask in zip(colour, self._masks))

    def row(self, y, x0, x1):
        """The pixel values of columns x0..x1 of row y, as `encode` gives them."""
        self._check_inside(x0, y)
        self._check_inside(x1, y)
        if self._words is not None:
            start = (y * self._stride) // 4
            return [v & self._colour_bits for v in self._words[start + x0:start + x1 + 1]]
        return [self._raw(x, y) for x in range(x0, x1 + 1)]


def _channel(value, mask):
    shift = (mask & -mask).bit_length() - 1
    return ((value & mask) >> shift) * 255 // (mask >> shift)


def _unchannel(level, mask):
    shift = (mask & -mask).bit_length() - 1
    return (level * (mask >> shift) // 255) << shift


# -- pixel checks, written as rows of a table -------------------------------

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
RED = (255, 0, 0)
BLUE = (0, 0, 255)
YELLOW = (255, 255, 0)


class Pixels:
    """Every pixel of the box [x0, x1] x [y0, y1] has exactly `colour`."""

    def __init__(self, name, colour, x0, y0, x1=None, y1=None):
        self.name, self.colour = name, colour
        self.box = (x0, y0, x0 if x1 is None else x1, y0 if y1 is None else y1)

    def _first_wrong(self, image):
        x0, y0, x1, y1 = self.box
        want = image.encode(self.colour)
        for y in range(y0, y1 + 1):
            for offset, value in enumerate(image.row(y, x0, x1)):
                if value != want:
                    return x0 + offset, y
        return None

    def holds(self, image):
        return self._first_wrong(image) is None

    def describe(self, image):
        x, y = self._first_wrong(image)
        return f"{self.name}: ({x}, {y}) is {image.pixel(x, y)}, not {self.colour}"


class SomePixel:
    """At least one pixel of the box has exactly `colour` (for text, whose
    glyph edges are antialiased and whose exact shape depends on the face)."""

    def __init__(self, name, colour, x0, y0, x1, y1):
        self.name, self.colour = name, colour
        self.box = (x0, y0, x1, y1)

    def holds(self, image):
        x0, y0, x1, y1 = self.box
        want = image.encode(self.colour)
        return any(want in image.row(y, x0, x1) for y in range(y0, y1 + 1))

    def describe(self, image):
        return f"{self.name}: no pixel of {self.colour} in the box {self.box}"


class NoPixel(SomePixel):
    """No pixel of the box has `colour`."""

    def holds(self, image):
        return not super().holds(image)

    def describe(self, image):
        return f"{self.name}: a pixel of {self.colour} in the box {self.box}"


# -- client messages, as a window manager or a pager sends them -------------

class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    # Xlib pads every event to 24 longs.
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
NO_EVENT_MASK = 0
SUBSTRUCTURE_MASK = (1 << 19) | (1 << 20)  # SubstructureNotify | SubstructureRedirect


def _xlib():
    """libX11 with the prototypes of the calls made here: without them ctypes
    would cut the display pointer and the 64-bit ids to ints."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(_XEvent)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return xlib


def send_client_message(display_name, window, message_type, data, to_root=False,
                        event_mask=NO_EVENT_MASK):
    """Sends a 32-bit ClientMessage about `window`: `message_type` is an
    atom's name, `data` up to five items, each a number or an atom's name
    (bytes). It goes to the window itself, or with `to_root` to the root
    window, selected by `event_mask`."""
    xlib = _xlib()
    display = xlib.XOpenDisplay(display_name.encode())
    if not display:
        raise Failure(f"cannot open display {display_name} to send {message_type.decode()}")
    try:
        event = _XEvent()
        message = event.xclient
        message.type = CLIENT_MESSAGE
        message.display = display
        message.window = window
        message.message_type = xlib.XInternAtom(display, message_type, 0)
        message.format = 32
        for i, item in enumerate(data):
            message.data[i] = xlib.XInternAtom(display, item, 0) if isinstance(item, bytes) else item
        target = xlib.XDefaultRootWindow(display) if to_root else window
        if not xlib.XSendEvent(display, target, 0, event_mask, ctypes.byref(event)):
            raise Failure(f"XSendEvent refused the {message_type.decode()} message")
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)


def keycode_of(display_name, keysym_name):
    """The key code that the server's keymap gives the keysym (0 when none):
    the key that xdotool presses for that name. A keysym with no key of its
    own would be pressed on a spare key code mapped for the moment, which a
    program then sees as some other key."""
    xlib = _xlib()
    xlib.XStringToKeysym.restype = ctypes.c_ulong
    xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
    xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
    xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    display = xlib.XOpenDisplay(display_name.encode())
    if not display:
        raise Failure(f"cannot open display {display_name} to read its keymap")
    try:
        return xlib.XKeysymToKeycode(display, xlib.XStringToKeysym(keysym_name.encode()))
    finally:
        xlib.XCloseDisplay(display)


def press_keys_together(display_name, keycodes):
    """Presses the keys of `keycodes` in order and lets them go in reverse,
    through XTEST as a keyboard would, and nothing else: xdotool, asked for a
    right-hand modifier, holds the left one's key too."""
    xlib = _xlib()
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                       ctypes.c_ulong]
    display = xlib.XOpenDisplay(display_name.encode())
    if not display:
        raise Failure(f"cannot open display {display_name} to press keys")
    try:
        for keycode in keycodes:
            xtst.XTestFakeKeyEvent(display, keycode, 1, 0)
        for keycode in reversed(keycodes):
            xtst.XTestFakeKeyEvent(display, keycode, 0, 0)
        xlib.XSync(display, 0)
    finally:
        xlib.XCloseDisplay(display)


def send_delete_window(display_name, window):
    """Sends WM_DELETE_WINDOW to the window: the request a window manager
    makes when the user clicks the close button. xdotool of Debian 12 has no
    command for it (its windowkill cuts the client off instead)."""
    send_client_message(display_name, window, b"WM_PROTOCOLS",
                        [b"WM_DELETE_WINDOW", 0])  # 0: CurrentTime


# -- when a window's pixels change: its frames, as the X server sees them ---

DAMAGE_REPORT_RAW_RECTANGLES = 0
DAMAGE_NOTIFY = 0
FRAME_GAP = 0.002  # drawing less than 2 ms apart belongs to one frame


def frame_times(display_name, window, seconds):
    """The moments (time.monotonic() readings) at which the window was drawn
    in the next `seconds`, one for each frame presented: the X DAMAGE
    extension reports every drawing into it, whoever the client is (the
    game's own X connection, or Wine's), and drawing that comes less than
    FRAME_GAP apart is one present."""
    xlib = _xlib()
    xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
    xlib.XPending.argtypes = [ctypes.c_void_p]
    xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
    damage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
    damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                             ctypes.POINTER(ctypes.c_int)]
    damage.XDamageCreate.restype = ctypes.c_ulong
    damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
    damage.XDamageDestroy.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    display = xlib.XOpenDisplay(display_name.encode())
    if not display:
        raise Failure(f"cannot open display {display_name} to watch the frames")
    try:
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not damage.XDamageQueryExtension(display, ctypes.byref(event_base),
                                            ctypes.byref(error_base)):
            raise Failure("the X server has no DAMAGE extension")
        watch = damage.XDamageCreate(display, window, DAMAGE_REPORT_RAW_RECTANGLES)
        xlib.XFlush(display)
        drawn, event = [], _XEvent()
        end = time.monotonic() + seconds
        while True:
            while xlib.XPending(display):
                xlib.XNextEvent(display, ctypes.byref(event))
                if event.xclient.type == event_base.value + DAMAGE_NOTIFY:
                    drawn.append(time.monotonic())
            left = end - time.monotonic()
            if left <= 0:
                break
            select.select([xlib.XConnectionNumber(display)], [], [], left)
        damage.XDamageDestroy(display, watch)
    finally:
        xlib.XCloseDisplay(display)
    frames = []
    for moment in drawn:
        if not frames or moment - frames[-1][-1] >= FRAME_GAP:
            frames.append([moment])
        else:
            frames[-1].append(moment)
    return [frame[0] for frame in frames]


def pacing(times):
    """(frames a second, median interval, 99th-percentile interval) of a
    list of frame moments; intervals in seconds."""
    gaps = sorted(b - a for a, b in zip(times, times[1:]))
    if len(gaps) < 10:
        raise Failure(f"only {len(times)} frames were drawn to time")
    rate = len(gaps) / (times[-1] - times[0])
    return rate, gaps[len(gaps) // 2], gaps[min(len(gaps) - 1, (len(gaps) * 99) // 100)]


# -- what every test script does with the game it runs ----------------------

# Seconds from the quit request to the process's end: the game ends after
# its current frame, so this only bounds a hang; the time taken is printed.
QUIT_WITHIN = 10.0


def expect_quick_exit(game, how, started, within=QUIT_WITHIN):
    """The game, told to quit by `how` at `started`, ends within `within`
    seconds with status 0."""
    status = game.wait_exit(started, within)
    elapsed = time.monotonic() - started
    if status != 0:
        raise Failure(f"after {how} the exit status is {status}, not 0; stderr: "
                      f"{game.process.stderr.read().strip()}")
    print(f"{how}: exit 0 after {elapsed * 1000:.0f} ms")


def quit_by_key(game, key, within=QUIT_WITHIN):
    """Presses `key`, which quits, and expects the game to end as
    `expect_quick_exit` says."""
    started = time.monotonic()
    game.key(key)
    expect_quick_exit(game, key, started, within)


def report(run):
    """Runs `run()`, prints the outcome and gives the process's exit status."""
    try:
        run()
    except Failure as failure:
        print("FAIL:", failure)
        return 1
    print("PASS")
    return 0


def script_main(doc, count, run):
    """A test script's main: `run` is called with the command line's `count`
    arguments; with another count, the usage (`doc`) and status 2. Gives the
    process's exit status."""
    arguments = sys.argv[1:]
    if len(arguments) != count:
        print(doc)
        return 2
    return report(lambda: run(*arguments))


def _end_on_term(signum, _frame):
    # CTest stops a test that overruns with SIGTERM: unwind, so that every
    # `with` block stops what it started.
    raise SystemExit(128 + signum)


signal.signal(signal.SIGTERM, _end_on_term)
