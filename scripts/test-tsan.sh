#!/usr/bin/env bash
# Builds the tests that run code on more than one thread with ThreadSanitizer into build-tsan/ (or
# $QUAVERO_TSAN_BUILD_DIR) and runs them against a real display and audio server. Any race,
# deadlock or unsafe signal handler fails the test that met it. Extra arguments go to `ctest`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUAVERO_TSAN_BUILD_DIR:-$root/build-tsan}

"$root/scripts/setup.sh"
ort=$("$root/scripts/fetch-onnxruntime.sh")
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DQUAVERO_ORT_DIR="$ort" -DQUAVERO_TSAN=ON -DQUAVERO_BUILD_BENCH=OFF
fi
cmake --build "$build" --target quavero_tests

source "$root/scripts/services.sh"
trap stop_services EXIT
start_services

cd "$build"
ctest --output-on-failure --timeout 900 -j "$(nproc)" "$@"
