#!/usr/bin/env bash
# Configures (once) and builds everything into build/ (or $QUAVERO_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUAVERO_BUILD_DIR:-$root/build}
ort=$("$root/scripts/fetch-onnxruntime.sh")

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DQUAVERO_ORT_DIR="$ort" "$@"
fi
cmake --build "$build"
