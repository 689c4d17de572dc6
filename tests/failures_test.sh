#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the real game where something it needs is missing and checks that it
# says so: exactly one line on stderr naming what failed, nothing on stdout,
# a non-zero exit status of its own (not a signal, so no crash and no core
# dump), and no hang; where it applies, a bound on its peak memory, and a
# signal that ends it while it waits. Where something is only wrong enough
# for a library to complain, the game starts all the same and keeps the
# complaint off the terminal: its window opens, SIGTERM ends it with 0, and
# nothing is written at all.
#   tests/failures_test.sh GAME CASE
# CASE is one of: no_display, unserved_x_display, unserved_wayland_display,
# wayland_without_runtime_dir, x_display_refuses_authorisation,
# x_display_refuses_another_cookie, no_font, unreadable_font, no_renderer,
# endless_font_config, font_config_never_answers, malformed_font_config,
# font_path_with_escapes, fc_match_prints_garbage, fc_match_prints_a_long_path,
# fc_match_exits_1, fc_match_crashes.
set -uo pipefail
game=${1:?usage: failures_test.sh GAME CASE}
case_name=${2:?usage: failures_test.sh GAME CASE}

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A private X server of the given colour depth, with DISPLAY set to it.
source "$(dirname "$0")/../tools/private-x.sh"
start_x() { start_private_x "$work" "$1" || exit 1; }

# A fontconfig setup of our own: a font directory and a cache that only this
# test uses.
font_config() {
  mkdir -p "$work/fonts" "$work/cache"
  cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>$1<cachedir>$work/cache</cachedir></fontconfig>
CONF
  export FONTCONFIG_FILE="$work/fonts.conf"
}

# A face fontconfig still names whose file is now empty, so that opening it
# fails: truncating a file leaves its directory's time alone, so the cache
# stays trusted and the game gets a path it cannot open.
emptied_face() {
  local name=$1 face
  face=$(fc-match -f '%{file}' 'sans-serif:bold')
  font_config "<dir>$work/fonts</dir>"
  cp "$face" "$work/fonts/$name"
  fc-cache "$work/fonts"
  : >"$work/fonts/$name"
}

# fontconfig's matcher replaced, for the game alone, by a script of ours
# mounted over it in a mount namespace of the game's own: the game runs
# /usr/bin/fc-match by that path whatever PATH says.
fake_fc_match() {
  printf '#!/bin/sh\n%s\n' "$1" >"$work/fc-match"
  chmod +x "$work/fc-match"
  local as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(--map-root-user)
  run_game=(unshare "${as_root[@]}" --mount bash -c 'mount --bind "$1" /usr/bin/fc-match && exec "$2"'
    fake-fc-match "$work/fc-match" "$game")
}

run_game=("$game")
max_rss_mib=""              # the bound on the peak memory, the look-up's included
signal_while_looking_up=""  # sent once the game waits for its font look-up
starts=""                   # the game must start: SIGTERM once its window is there

case "$case_name" in
  no_display)
    unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
    expected="no display available"
    ;;
  unserved_x_display | unserved_wayland_display)
    # A display that nobody serves: SDL would otherwise fall back to its
    # invisible offscreen driver and report success.
    unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
    if [[ $case_name == unserved_x_display ]]; then
      export DISPLAY=:987
      expected="no display available: cannot open display :987 (nothing answers there)"
    else
      export WAYLAND_DISPLAY=brelvane-nowhere-987 XDG_RUNTIME_DIR="$work"
      expected="no display available: cannot open Wayland display 'brelvane-nowhere-987' (nothing answers there)"
    fi
    ;;
  wayland_without_runtime_dir)
    # libwayland says on a line of its own that XDG_RUNTIME_DIR is missing;
    # the game's one line gives its reason instead.
    unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER XDG_RUNTIME_DIR
    export WAYLAND_DISPLAY=brelvane-nowhere-987
    expected="no display available: cannot open Wayland display 'brelvane-nowhere-987' (XDG_RUNTIME_DIR"
    ;;
  x_display_refuses_authorisation)
    # A server that lets in only the holders of its cookie, and a game that
    # has none (as under sudo, su or ssh): Xlib's own two lines stay off the
    # terminal, and the one line names the display and the reason.
    unset WAYLAND_DISPLAY SDL_VIDEODRIVER
    : >"$work/cookies"
    xauth -q -f "$work/cookies" add :0 . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
    start_private_x "$work" 24 1024x768 "$work/cookies" || exit 1
    export XAUTHORITY=/dev/null
    expected="no display available: cannot open display $DISPLAY (authorisation refused; check XAUTHORITY)"
    ;;
  x_display_refuses_another_cookie)
    # The game holds a cookie, but not the server's (a stale XAUTHORITY):
    # Xlib says the key is invalid, which is the same refusal.
    unset WAYLAND_DISPLAY SDL_VIDEODRIVER
    : >"$work/cookies"
    xauth -q -f "$work/cookies" add :0 . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
    start_private_x "$work" 24 1024x768 "$work/cookies" || exit 1
    : >"$work/other-cookies"
    xauth -q -f "$work/other-cookies" add "$DISPLAY" . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
    export XAUTHORITY="$work/other-cookies"
    expected="no display available: cannot open display $DISPLAY (authorisation refused; check XAUTHORITY)"
    ;;
  no_font)
    # fontconfig knows no font directory at all.
    start_x 24
    font_config ""
    expected="no usable font"
    ;;
  unreadable_font)
    start_x 24
    emptied_face face.ttf
    expected="cannot open font '$work/fonts/face.ttf'"
    ;;
  font_path_with_escapes)
    # The face's path holds a newline and a terminal's clear-screen: both are
    # shown escaped, on the one line.
    start_x 24
    emptied_face $'face\n\e[2J.ttf'
    expected="cannot open font '$work/fonts/face\\n\\u001b[2J.ttf'"
    ;;
  fc_match_prints_garbage)
    # An answer of several lines, escapes among them, taken as the path.
    start_x 24
    fake_fc_match "printf 'Fontconfig warning\\n\\033[2J\\nline three\\n\\tfour\\nfive'"
    expected="cannot open font 'Fontconfig warning\\n\\u001b[2J\\nline three\\n\\tfour\\nfive'"
    ;;
  fc_match_prints_a_long_path)
    # A path is cut as the replay tool cuts one, after 240 characters.
    start_x 24
    fake_fc_match "printf '/%05000d' 0"
    expected="cannot open font '/$(printf '%0239d' 0)…': "
    ;;
  fc_match_exits_1)
    # A matcher that fails: what it printed is no answer, and the line says
    # how it ended.
    start_x 24
    fake_fc_match "printf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf; exit 1"
    expected="no usable font: the font look-up ended without an answer: /usr/bin/fc-match exited with status 1"
    ;;
  fc_match_crashes)
    start_x 24
    fake_fc_match 'kill -SEGV $$'
    expected="no usable font: the font look-up ended without an answer: /usr/bin/fc-match was ended by signal 11 (Segmentation fault)"
    ;;
  no_renderer)
    # An 8-bit palette screen: the window opens, but no renderer of SDL can
    # draw into it. (SDL_RENDER_DRIVER=nonexistent is no test: SDL 2 falls
    # back to the other drivers when the named one is unknown.)
    start_x 8
    expected="cannot create the renderer"
    ;;
  endless_font_config)
    # fontconfig reads a configuration of /dev/zero for ever: the look-up is
    # given up after its time, its memory bounded meanwhile.
    start_x 24
    export FONTCONFIG_FILE=/dev/zero
    expected="no usable font: fontconfig gave no answer within 10 s"
    max_rss_mib=512
    ;;
  font_config_never_answers)
    # A configuration that includes a fifo nobody writes: the look-up waits
    # for ever, and SIGTERM meanwhile ends the game with its one line.
    start_x 24
    mkfifo "$work/never"
    font_config "<include>$work/never</include>"
    expected="no usable font: the font look-up was cut short by a signal"
    signal_while_looking_up=TERM
    ;;
  malformed_font_config)
    # A configuration cut off mid-element: fontconfig complains on stderr,
    # falls back to its defaults and still answers.
    start_x 24
    font_config "<dir>/usr/share/fonts</dir"
    expected=""
    starts=1
    ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac

# In a sanitizer build, leak checking stays on: a leak report would add lines
# of its own and fail the case. The one leak of a system library under SDL is
# suppressed by name (tests/lsan.supp).
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0"
# The game runs under a small watcher that sends the signal, gives up after
# 60 s (status 124) and reads the peak memory of the game and of the
# processes it waited for.
python3 - "$work" "$signal_while_looking_up" "$starts" "${run_game[@]}" <<'WATCH'
import os, resource, signal, subprocess, sys, time
work, signal_name, starts, *command = sys.argv[1:]
# Upper bounds only: a loaded machine makes each step slower, never faster.
BOUND = 60
NEVER_WAITED = 125
with open(f"{work}/out", "wb") as out, open(f"{work}/err", "wb") as err:
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
if starts:
    # The window opens once the fonts are loaded: the game is under way.
    deadline = time.monotonic() + BOUND
    while time.monotonic() < deadline and process.poll() is None:
        found = subprocess.run(["xdotool", "search", "--name", "^Brelvane Shooter$"],
                               capture_output=True, text=True).stdout
        if found.strip():
            process.send_signal(signal.SIGTERM)
            break
        time.sleep(0.05)
elif signal_name:
    # The signal must find the game waiting for its look-up's answer: sent any
    # earlier it tests nothing (before SDL catches it, it ends the game at
    # once; while SDL opens the display, it cuts short no wait for the face).
    # So the watcher waits for that state, never for a time: the game catches
    # the signal and is blocked in poll on the pipe whose other end is its
    # fc-match child's output.
    number = getattr(signal, "SIG" + signal_name)
    POLLS = {"x86_64": (7, 271), "aarch64": (73,)}[os.uname().machine]  # poll, ppoll
    def catches_the_signal():
        with open(f"/proc/{process.pid}/status") as status:
            caught = next(line for line in status if line.startswith("SigCgt:"))
        return int(caught.split()[1], 16) >> (number - 1) & 1
    def answer_pipes():
        pipes = set()
        with open(f"/proc/{process.pid}/task/{process.pid}/children") as listing:
            for child in listing.read().split():
                try:
                    if os.path.basename(os.readlink(f"/proc/{child}/exe")) == "fc-match":
                        pipes.add(os.readlink(f"/proc/{child}/fd/1"))
                except OSError:
                    pass  # gone, or not yet its own program
        return pipes
    def polled_file():
        with open(f"/proc/{process.pid}/syscall") as call:
            fields = call.read().split()
        if not fields or not fields[0].isdigit() or int(fields[0]) not in POLLS:
            return None
        with open(f"/proc/{process.pid}/mem", "rb") as memory:
            memory.seek(int(fields[1], 16))
            fd = int.from_bytes(memory.read(4), "little", signed=True)
        return os.readlink(f"/proc/{process.pid}/fd/{fd}")
    def waits_for_the_answer():
        return catches_the_signal() and polled_file() in answer_pipes()
    deadline = time.monotonic() + BOUND
    waiting = False
    while not waiting and time.monotonic() < deadline and process.poll() is None:
        try:
            waiting = waits_for_the_answer()
        except OSError:
            pass  # a file that changed as it was read: look again
        if not waiting:
            time.sleep(0.05)
    if not waiting:
        process.kill()
        process.wait()
        sys.exit(NEVER_WAITED)
    process.send_signal(number)
try:
    status = process.wait(timeout=BOUND)
except subprocess.TimeoutExpired:
    process.kill()
    process.wait()
    status = 124
with open(f"{work}/peak", "w") as peak:
    peak.write(str(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024))
sys.exit(128 - status if status < 0 else status)
WATCH
status=$?
lines=$(wc -l <"$work/err")
peak_mib=$(cat "$work/peak")

fail() {
  echo "FAIL ($case_name): $1"
  echo "exit status: $status"
  echo "--- stderr"; cat "$work/err"
  echo "--- stdout"; cat "$work/out"
  exit 1
}
[[ $status -eq 125 ]] && fail "the game was never seen waiting for its font look-up"
[[ $status -eq 124 || $status -eq 137 ]] && fail "the game did not exit"
[[ $status -ge 128 ]] && fail "killed by signal $((status - 128))"
if [[ -n $starts ]]; then
  [[ $status -eq 0 ]] || fail "it did not start and end with 0"
  [[ -s "$work/out" || -s "$work/err" ]] && fail "it wrote to stdout or stderr"
  echo "ok ($case_name, started and ended with 0, nothing written)"
  exit 0
fi
[[ $status -eq 0 ]] && fail "exit status 0"
[[ -s "$work/out" ]] && fail "wrote to stdout"
[[ $lines -eq 1 ]] || fail "$lines lines on stderr, not 1"
LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$work/err" && fail "a control character on stderr"
grep -qF -- "$expected" "$work/err" || fail "stderr does not name '$expected'"
[[ -z $max_rss_mib || $peak_mib -lt $max_rss_mib ]] || fail "peak memory $peak_mib MiB, over $max_rss_mib MiB"
echo "ok ($case_name, exit status $status, peak $peak_mib MiB): $(cat "$work/err")"
