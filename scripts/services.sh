#!/usr/bin/env bash
# Starts the real parts that the tests and a head-less run need, unless already there:
# an Xvfb display with a window manager (when DISPLAY is unset) and a JACK server on its dummy backend (when no
# JACK server answers). Meant to be sourced; `stop_services` ends what it started.

services_pids=()

start_services() {
  if [[ -z "${DISPLAY:-}" ]]; then
    local display=:$((90 + RANDOM % 100))
    Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    services_pids+=($!)
    export DISPLAY=$display
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    # A window manager, as on a desktop: JUCE expects the EWMH atoms it creates.
    openbox >/dev/null 2>&1 &
    services_pids+=($!)
    for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
  fi

  export JACK_NO_AUDIO_RESERVATION=1
  if ! jack_lsp >/dev/null 2>&1; then
    jackd --no-realtime -d dummy -r 44100 -p 512 >/tmp/quavero-jackd.log 2>&1 &
    services_pids+=($!)
    for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
    jack_lsp >/dev/null 2>&1 || { echo "JACK server did not start:"; cat /tmp/quavero-jackd.log; return 1; }
  fi
}

stop_services() {
  local pid
  for pid in "${services_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${services_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  services_pids=()
}
