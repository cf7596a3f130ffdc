#!/usr/bin/env bash
# From nothing to the built-in chord models: set-up, training data (the kit's train split and
# chord clips, as the program's own chroma), EM training, the container, and a check that the
# program's own loader and chord job read it (the kit's runner on a validation song).
# Deterministic: the same container byte for byte on every run.
#
#   tools/chordmodel/train.sh [--out FILE] [--data DIR] [--jobs N] [train.py options]
#
# The default output is resources/models/chord_models.bin, the container built into the program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${QUAVERO_BUILD_DIR:-$root/build}

out=$root/resources/models/chord_models.bin
data=${QUAVERO_CHORD_DATA:-${XDG_CACHE_HOME:-$HOME/.cache}/quavero/chordmodel}
jobs=2
kit_seeds=10000-10119
realistic_seeds=10060-10088
clip_seeds=1-500
valid_seed=1000
extra=()
while (($#)); do
  case $1 in
    --out) out=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) extra+=("$1"); shift ;;
  esac
done

"$here/setup.sh"
cmake --build "$build" --target quavero_eval_runner
runner=$build/tools/eval/quavero_eval_runner

# The data folder is keyed by the kit's generator, the chord clips and data script, and the
# runner's chroma of a fixed signal, so that changed code never reuses old features.
versions=$(/usr/bin/python3 -c "import sys; sys.path.insert(0, '$root/tools/eval'); import songgen, realistic; print(songgen.generator_version(), realistic.realistic_version())")
read -r version realistic_version <<< "$versions"
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
/usr/bin/python3 - "$probe/probe.wav" <<'PY'
import math, struct, sys, wave
# Three seconds of stereo: an A minor chord, the same on every machine.
rate = 44100
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(rate)
    frames = bytearray()
    for n in range(3 * rate):
        t = n / rate
        x = 0.2 * sum(math.sin(2 * math.pi * f * t) for f in (110.0, 220.0, 261.63, 329.63))
        v = int(max(-1.0, min(1.0, x)) * 32767)
        frames += struct.pack("<hh", v, v)
    w.writeframes(bytes(frames))
PY
"$runner" chroma "$probe/probe.wav" "$probe/probe.f32" > /dev/null 2>&1
chroma=$(sha1sum "$probe/probe.f32" | cut -c1-10)
code=$(cat "$here/makedata.py" "$here/chordgen.py" "$here/qualities.tsv" | sha1sum | cut -c1-10)
# train.py reads whole folders: the sets of songs and clips are part of their names
plain_data=$data/$version-$code-$chroma-plain-$kit_seeds-$clip_seeds
realistic_data=$data/$realistic_version-$code-$chroma-realistic-$realistic_seeds

/usr/bin/python3 "$here/makedata.py" --kit-seeds "$kit_seeds" --clip-seeds "$clip_seeds" \
  --out "$plain_data" --runner "$runner" -j "$jobs"
/usr/bin/python3 "$here/makedata.py" --realistic-seeds "$realistic_seeds" \
  --out "$realistic_data" --runner "$runner" -j "$jobs"

mkdir -p "$(dirname "$out")"
/usr/bin/python3 "$here/train.py" --data "$plain_data" --data "$realistic_data" --out "$out" \
  -j "$jobs" "${extra[@]}"

# The container must load in the program's own reader and drive its chord job.
song=$(/usr/bin/python3 "$root/tools/eval/generate.py" --seeds "$valid_seed" --no-test -j 1)
"$runner" analyse "$song/mix.wav" "$probe/check" --chord-models "$out" 2> /dev/null
echo "chord models: $out ($(stat -c %s "$out") bytes, sha1 $(sha1sum "$out" | cut -c1-12)), $(wc -l < "$probe/check/chords.lab") chords on a validation song"
