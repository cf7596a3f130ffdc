#!/usr/bin/env bash
# Sets everything up, builds, and starts Quavero, optionally opening a file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUAVERO_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

if [[ -z "${DISPLAY:-}" ]]; then
  echo "No display: Quavero needs an X11 display (set DISPLAY, or run it under xvfb-run)." >&2
  exit 1
fi

# Without a sound card, play through a JACK server on its dummy backend.
source "$root/scripts/services.sh"
trap stop_services EXIT
if ! grep -q '[0-9]' /proc/asound/cards 2>/dev/null; then start_services; fi

"$build/Quavero" "$@"
