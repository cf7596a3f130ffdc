#!/usr/bin/env bash
# Training data: generates songs of the given seeds and writes, per song, the beat features
# (NAME.f32, float32, T rows of 81 at 86.1328125 frames per second) and the ground-truth beats
# (NAME.beats: time, bar, beat in bar); with --chroma also the chord analysis's frame chroma
# (NAME.chroma.f32, T rows of 5 x 12 at 11025 / 1024 frames per second) and the ground-truth
# chords (NAME.chords.lab). Test-split seeds are refused.
set -euo pipefail
kit=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$kit/../.." && pwd)
build=${QUAVERO_BUILD_DIR:-$root/build}

seeds=
out=
jobs=$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))
chroma=0
while (($#)); do
  case $1 in
    --seeds) seeds=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --chroma) chroma=1; shift ;;
    *) echo "usage: $0 --seeds 10000-10999 --out DIR [--jobs N] [--chroma]" >&2; exit 2 ;;
  esac
done
if [[ -z $seeds || -z $out ]]; then
  echo "usage: $0 --seeds 10000-10999 --out DIR [--jobs N] [--chroma]" >&2
  exit 2
fi

"$kit/setup.sh"
cmake --build "$build" --target quavero_eval_runner
runner=$build/tools/eval/quavero_eval_runner

mkdir -p "$out"
/usr/bin/python3 "$kit/generate.py" --seeds "$seeds" --jobs "$jobs" --no-test |
  xargs -P "$jobs" -I{} sh -c 'name=$(basename "$1"); "$0" features "$1/mix.wav" "$2/$name.f32" &&
    cp "$1/beats.txt" "$2/$name.beats" &&
    if [ "$3" = 1 ]; then "$0" chroma "$1/mix.wav" "$2/$name.chroma.f32" &&
      cp "$1/chords.lab" "$2/$name.chords.lab"; fi' "$runner" {} "$out" "$chroma"
echo "features: $(ls "$out"/*.beats | wc -l) songs in $out"
