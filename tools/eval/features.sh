#!/usr/bin/env bash
# Training data for the beat model: generates songs of the given seeds and writes, per song,
# the beat features (NAME.f32, float32, T rows of 81 at 86.1328125 frames per second) and the
# ground-truth beats (NAME.beats: time, bar, beat in bar). Test-split seeds are refused.
set -euo pipefail
kit=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$kit/../.." && pwd)
build=${QUAVERO_BUILD_DIR:-$root/build}

seeds=
out=
jobs=$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))
while (($#)); do
  case $1 in
    --seeds) seeds=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) echo "usage: $0 --seeds 10000-10999 --out DIR [--jobs N]" >&2; exit 2 ;;
  esac
done
if [[ -z $seeds || -z $out ]]; then
  echo "usage: $0 --seeds 10000-10999 --out DIR [--jobs N]" >&2
  exit 2
fi

"$kit/setup.sh"
cmake --build "$build" --target quavero_eval_runner
runner=$build/tools/eval/quavero_eval_runner

mkdir -p "$out"
/usr/bin/python3 "$kit/generate.py" --seeds "$seeds" --jobs "$jobs" --no-test |
  xargs -P "$jobs" -I{} sh -c 'name=$(basename "$1"); "$0" features "$1/mix.wav" "$2/$name.f32" &&
    cp "$1/beats.txt" "$2/$name.beats"' "$runner" {} "$out"
echo "features: $(ls "$out"/*.f32 | wc -l) songs in $out"
