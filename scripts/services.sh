#!/usr/bin/env bash
# Starts the real parts that the tests and a head-less run need: an Xvfb display with a
# window manager (when DISPLAY is unset) and a JACK server of our own on its dummy backend
# (when no JACK server is named). Meant to be sourced; `stop_services` ends what it started.

services_pids=()

start_services() {
  if [[ -z "${DISPLAY:-}" ]]; then
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    services_pids+=($!)
    local number
    read -r -t 10 number <"$fifo" || { echo "Xvfb did not start"; rm -f "$fifo"; return 1; }
    rm -f "$fifo"
    export DISPLAY=":$number"
    # A window manager, as on a desktop: JUCE expects the EWMH atoms it creates.
    # On a loaded machine openbox now and then exits before it owns the screen: start it again.
    local attempt
    for attempt in 1 2 3; do
      openbox >/dev/null 2>&1 &
      local wm=$!
      services_pids+=($wm)
      for _ in $(seq 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break 2
        kill -0 "$wm" 2>/dev/null || break
        sleep 0.1
      done
    done
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window \
      || { echo "The window manager did not start"; return 1; }
  fi

  # Our own named server, so that parallel runs on one machine never share or stop each other's.
  if [[ -z "${JACK_DEFAULT_SERVER:-}" ]]; then
    export JACK_DEFAULT_SERVER="quavero-$$"
    export JACK_NO_AUDIO_RESERVATION=1
    local log="${TMPDIR:-/tmp}/$JACK_DEFAULT_SERVER.log"
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 44100 -p 512 >"$log" 2>&1 &
    services_pids+=($!)
    for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
    jack_lsp >/dev/null 2>&1 || { echo "JACK server did not start:"; cat "$log"; return 1; }
  fi
}

stop_services() {
  local pid
  for pid in "${services_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${services_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  services_pids=()
}
