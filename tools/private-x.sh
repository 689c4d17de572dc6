# SPDX-License-Identifier: MIT
# Sourced, not run. `start_private_x WORKDIR [DEPTH] [SIZE] [AUTHFILE]`
# (SIZE 1024x768 unless given) starts an Xvfb of our own, which with
# AUTHFILE lets in only the clients holding one of its cookies, on a display
# number it picks itself (it writes the number to a file
# descriptor), exports DISPLAY for it and leaves the server's pid in
# `xvfb_pid` for the caller's cleanup. It fails, with Xvfb's log, when no
# server comes up within five seconds.
start_private_x() {
  local work=$1 depth=${2:-24} size=${3:-1024x768} auth=()
  [[ -n ${4:-} ]] && auth=(-auth "$4")
  exec 3>"$work/display"
  # -noreset: a server that resets when its last client leaves refuses the
  # next one for a moment, and a second game started then cannot open it.
  Xvfb -displayfd 3 -screen 0 "${size}x$depth" -nolisten tcp -noreset "${auth[@]}" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.05
  done
  if [[ ! -s "$work/display" ]]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$work/display")"
}

# `end_session_on_exit WORKDIR VAR...`: at exit, ends the processes whose pids
# the named variables still hold (in that order), then the private X server,
# and removes WORKDIR. A variable emptied after its own wait is skipped.
end_session_on_exit() {
  session_work=$1
  shift
  session_pid_vars=("$@" xvfb_pid)
  trap end_session EXIT
}
end_session() {
  local var
  for var in "${session_pid_vars[@]}"; do
    if [[ -n "${!var:-}" ]]; then kill "${!var}" 2>/dev/null || true; fi
  done
  wait 2>/dev/null || true
  rm -rf "$session_work"
}
