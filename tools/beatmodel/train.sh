#!/usr/bin/env bash
# From nothing to the built-in beat model: set-up, training data from the kit's train and
# validation seeds, training, ONNX export, and a check of the export through the project's
# own ONNX Runtime code (the kit's runner on a validation song). Deterministic by seed.
#
#   tools/beatmodel/train.sh [--out FILE] [--data DIR] [--jobs N] [--threads N]
#                            [--train-seeds 10000-10599] [--valid-seeds 1000-1059]
#                            [--realistic-seeds 10000-10299] [--live-seeds 10000-10079]
#                            [--live-valid-seeds 1000-1019] [--from-base] [train.py options]
#
# With --realistic-seeds (--live-seeds) the kit's realistic (live) renders of those train seeds
# join the training data, and realistic (live) validation songs join the validation. With
# --from-base the training goes on from the model of the default recipe (made first, into the
# data folder, if it is not there). Without options the recipe is the one that made the first
# built-in model.
#
# The default output is resources/models/beat_model.onnx, the model built into the program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${QUAVERO_BUILD_DIR:-$root/build}

out=$root/resources/models/beat_model.onnx
data=${QUAVERO_BEAT_DATA:-${XDG_CACHE_HOME:-$HOME/.cache}/quavero/beatmodel}
jobs=$(nproc)
threads=4
train_seeds=10000-10599
valid_seeds=1000-1059
realistic_seeds=
realistic_valid_seeds=1000-1029
live_seeds=
live_valid_seeds=1000-1019
from_base=0
extra=()
while (($#)); do
  case $1 in
    --out) out=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --realistic-seeds) realistic_seeds=$2; shift 2 ;;
    --train-seeds) train_seeds=$2; shift 2 ;;
    --valid-seeds) valid_seeds=$2; shift 2 ;;
    --live-seeds) live_seeds=$2; shift 2 ;;
    --live-valid-seeds) live_valid_seeds=$2; shift 2 ;;
    --from-base) from_base=1; shift ;;
    *) extra+=("$1"); shift ;;
  esac
done

"$here/setup.sh"
cmake --build "$build" --target quavero_eval_runner
runner=$build/tools/eval/quavero_eval_runner

# The data folder is keyed by the generator, the data script and the runner's features of a fixed
# signal, so a change to any of them (the mono copy, the constant-Q or the beat features included)
# never reuses old features.
version=$(/usr/bin/python3 -c "import sys; sys.path.insert(0, '$root/tools/eval'); import songgen; print(songgen.generator_version())")
probe=$(mktemp -d)
/usr/bin/python3 - "$probe/probe.wav" <<'PY'
import math, struct, sys, wave
# Three seconds of stereo: a chord with a click every half second, the same on every machine.
rate = 44100
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(rate)
    frames = bytearray()
    for n in range(3 * rate):
        t = n / rate
        x = 0.2 * sum(math.sin(2 * math.pi * f * t) for f in (220.0, 277.18, 329.63))
        x += 0.5 if n % (rate // 2) < 64 else 0.0
        v = int(max(-1.0, min(1.0, x)) * 32767)
        frames += struct.pack("<hh", v, v // 2)
    w.writeframes(bytes(frames))
PY
"$runner" features "$probe/probe.wav" "$probe/probe.f32" > /dev/null
features=$(sha1sum "$probe/probe.f32" | cut -c1-10)
rm -rf "$probe"
data=$data/$version-$(sha1sum "$here/makedata.py" | cut -c1-10)-$features
# One folder per seed list: train.py reads every song of a folder.

/usr/bin/python3 "$here/makedata.py" --seeds "$train_seeds" --out "$data/train-$train_seeds" --runner "$runner" -j "$jobs"
/usr/bin/python3 "$here/makedata.py" --seeds "$valid_seeds" --plain --out "$data/valid-$valid_seeds" --runner "$runner" -j "$jobs"
train_dirs=("$data/train-$train_seeds")
valid_dirs=("$data/valid-$valid_seeds")
if [[ -n $realistic_seeds ]]; then
  real=$data/realistic-$(/usr/bin/python3 -c "import sys; sys.path.insert(0, '$root/tools/eval'); import realistic; print(realistic.realistic_version())")
  /usr/bin/python3 "$here/makedata.py" --seeds "$realistic_seeds" --realistic --out "$real/train-$realistic_seeds" --runner "$runner" -j "$jobs"
  /usr/bin/python3 "$here/makedata.py" --seeds "$realistic_valid_seeds" --realistic --plain --out "$real/valid-$realistic_valid_seeds" --runner "$runner" -j "$jobs"
  train_dirs+=("$real/train-$realistic_seeds")
  valid_dirs+=("$real/valid-$realistic_valid_seeds")
fi
if [[ -n $live_seeds ]]; then
  played=$data/live-$(/usr/bin/python3 -c "import sys; sys.path.insert(0, '$root/tools/eval'); import live; print(live.live_version())")
  # Live songs of 40-90 s: more songs for the time their slower rendering takes.
  length=(--min-seconds 40 --max-seconds 90)
  /usr/bin/python3 "$here/makedata.py" --seeds "$live_seeds" --live "${length[@]}" --out "$played/train-$live_seeds" --runner "$runner" -j "$jobs"
  /usr/bin/python3 "$here/makedata.py" --seeds "$live_valid_seeds" --live --plain "${length[@]}" --out "$played/valid-$live_valid_seeds" --runner "$runner" -j "$jobs"
  train_dirs+=("$played/train-$live_seeds")
  valid_dirs+=("$played/valid-$live_valid_seeds")
fi
if ((from_base)); then
  base=$data/base.onnx
  if [[ ! -f $base ]]; then
    # The default recipe as it made the first built-in model (its own thread count).
    "$0" --out "$base" --data "${data%/*}" --jobs "$jobs"
  fi
  extra=(--init "$base" "${extra[@]}")
fi

mkdir -p "$(dirname "$out")"
/usr/bin/python3 "$here/train.py" --train "${train_dirs[@]}" --valid "${valid_dirs[@]}" --out "$out" \
  --threads "$threads" --log "$here/beat_model.curve.json" "${extra[@]}"

# The export must load and run in the product's runtime and give one activation per frame.
/usr/bin/python3 -c "import onnx, sys; onnx.checker.check_model(onnx.load(sys.argv[1]))" "$out"
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
song=$(/usr/bin/python3 "$root/tools/eval/generate.py" --seeds "${valid_seeds%%-*}" --no-test -j 1)
"$runner" analyse "$song/mix.wav" "$check" --beat-model "$out"
echo "beat model: $out ($(stat -c %s "$out") bytes), $(wc -l < "$check/beats.txt") beats on a validation song"
