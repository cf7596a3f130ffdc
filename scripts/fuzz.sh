#!/usr/bin/env bash
# Fuzzes the parsers that take outside input with libFuzzer (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer), each target for a bounded time. Not part of CI: the normal test
# run replays every file of tools/fuzz/corpus/ instead.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET (600)] [TARGET...]
#   targets: AudioFile MP3Reader SettingsFile SongTrees ChordLabels MarkerLabelSets SongFile Lrc (default: all)
# Inputs found go to build-fuzz/findings/<target>/; a crash, once mended, is copied into
# tools/fuzz/corpus/<target>/ so that the tests replay it for ever after.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUAVERO_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-600}
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(AudioFile MP3Reader SettingsFile SongTrees ChordLabels MarkerLabelSets SongFile Lrc)

# The fuzzing compiler is needed here only, not by the build or the tests.
command -v clang++ >/dev/null || "$root/scripts/install-packages.sh" clang

ort=$("$root/scripts/fetch-onnxruntime.sh")
# Recoverable only so that tools/fuzz/ubsan.supp can hide reports from inside the framework; every other
# report still halts the run (halt_on_error below).
flags="-fsanitize=fuzzer-no-link,address,undefined -fsanitize-recover=undefined -fno-omit-frame-pointer -g"

if [[ ! -f "$build/build.ninja" ]] || ! grep -q -- "$flags" "$build/CMakeCache.txt"; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DQUAVERO_ORT_DIR="$ort" -DQUAVERO_FUZZ=ON \
    -DQUAVERO_BUILD_TESTS=OFF -DQUAVERO_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
fi
cmake --build "$build" --target "${targets[@]/#/quavero_fuzz_}"

status=0
for target in "${targets[@]}"; do
  work="$build/findings/$target"
  mkdir -p "$work/corpus"
  echo "== $target: $seconds s"
  # New inputs go to the first folder; the seeds in the repository stay as they are.
  if ! (cd "$work" && LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp" \
        UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/tools/fuzz/ubsan.supp" \
        "$build/tools/fuzz/quavero_fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
        -print_final_stats=1 "$work/corpus" "$root/tools/fuzz/corpus/$target" >"$work/log.txt" 2>&1); then
    echo "   FOUND a failure: see $work/log.txt and $work/crash-*"
    status=1
  fi
  grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$work/log.txt" | tail -2 | sed 's/^/   /'
done
exit $status
