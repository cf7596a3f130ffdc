#!/usr/bin/env bash
# Starts the real parts that the tests and a head-less run need: an Xvfb display with a
# window manager (when DISPLAY is unset) and a JACK server of our own on its dummy backend
# (when no JACK server is named). Meant to be sourced; `stop_services` ends what it started.

services_pids=()

# An Xvfb display with openbox on it; leaves both running and DISPLAY set, or neither.
start_display() {
  local fifo number pids=()
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  pids+=($!)
  read -r -t 10 number <"$fifo" || number=""
  rm -f "$fifo"
  if [[ -n "$number" ]]; then
    # A window manager, as on a desktop: JUCE expects the EWMH atoms it creates.
    DISPLAY=":$number" openbox >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 300); do
      DISPLAY=":$number" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
      kill -0 "${pids[1]}" 2>/dev/null || break
      sleep 0.1
    done
    if DISPLAY=":$number" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; then
      export DISPLAY=":$number"
      services_pids+=("${pids[@]}")
      return 0
    fi
  fi
  kill "${pids[@]}" 2>/dev/null || true
  wait "${pids[@]}" 2>/dev/null || true
  return 1
}

start_services() {
  if [[ -z "${DISPLAY:-}" ]]; then
    # Runs started side by side on one machine can race for a display number and lose the
    # server under their window manager: then start both again.
    local attempt
    for attempt in 1 2 3 4 5; do
      start_display && break
      [[ $attempt == 5 ]] && { echo "The window manager did not start"; return 1; }
      sleep "0.$((RANDOM % 9 + 1))"
    done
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
