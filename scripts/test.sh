#!/usr/bin/env bash
# Sets everything up, builds, and runs every test against a real display and audio server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUAVERO_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

source "$root/scripts/services.sh"
trap stop_services EXIT
start_services

cd "$build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
