#!/usr/bin/env bash
# Sets everything up, builds, and runs every test against a real display and audio server; without
# arguments it then runs the threaded tests again under ThreadSanitizer (scripts/test-tsan.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUAVERO_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

source "$root/scripts/services.sh"
trap stop_services EXIT
start_services

(cd "$build" && ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@")

# A filtered run (arguments for ctest) is a quick look: the sanitizer pass belongs to the full one,
# which shares this display and audio server.
if [[ $# -eq 0 ]]; then
  "$root/scripts/test-tsan.sh"
fi
