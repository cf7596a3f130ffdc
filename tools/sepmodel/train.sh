#!/usr/bin/env bash
# From nothing to the built-in 4-stem separation model: set-up, multitrack data from the kit's
# train and validation seeds, training, ONNX export, and a check of the export. Deterministic by
# seed (the same data, steps and thread count give the same file).
#
#   tools/sepmodel/train.sh [--out FILE] [--data DIR] [--jobs N] [--threads N]
#                           [--plain-seeds 10000-10059] [--realistic-seeds 10060-10089]
#                           [--valid-seeds 1000-1005] [--valid-renders plain[,realistic]]
#                           [train.py options, e.g. --steps 1100 --batch 8 --seconds 2]
#
# The default output is resources/separation/assets4.dat, the model the program ships.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

out=$root/resources/separation/assets4.dat
data=${QUAVERO_SEP_DATA:-${XDG_CACHE_HOME:-$HOME/.cache}/quavero/sepmodel}
jobs=3
threads=2
# Training songs per kind of render (makedata.py's RENDERS); distinct seeds give distinct songs.
plain_seeds=10000-10059
realistic_seeds=10060-10089
valid_seeds=1000-1005
valid_renders=plain
extra=()
while (($#)); do
  case $1 in
    --out) out=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --plain-seeds) plain_seeds=$2; shift 2 ;;
    --realistic-seeds) realistic_seeds=$2; shift 2 ;;
    --valid-seeds) valid_seeds=$2; shift 2 ;;
    --valid-renders) valid_renders=$2; shift 2 ;;
    *) extra+=("$1"); shift ;;
  esac
done

"$here/setup.sh"

# The data folder is keyed by the generator and the data script, so a change to either never
# reuses old renders.
version=$(/usr/bin/python3 -c "import sys; sys.path.insert(0, '$root/tools/eval'); import songgen, realistic; print(songgen.generator_version() + '-' + realistic.realistic_version())")
data=$data/$version-$(sha1sum "$here/makedata.py" | cut -c1-10)

# train.py reads every song of a folder, so each set of seed lists has folders of its own.
train=$data/train-$plain_seeds-$realistic_seeds
valid=$data/valid-$valid_renders-$valid_seeds
/usr/bin/python3 "$here/makedata.py" --seeds "$plain_seeds" --renders plain --out "$train" -j "$jobs" > /dev/null
/usr/bin/python3 "$here/makedata.py" --seeds "$realistic_seeds" --renders realistic --out "$train" -j "$jobs" > /dev/null
/usr/bin/python3 "$here/makedata.py" --seeds "$valid_seeds" --renders "$valid_renders" --out "$valid" -j "$jobs" > /dev/null

mkdir -p "$(dirname "$out")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 "$here/train.py" --train "$train" --valid "$valid" --out "$tmp/model.onnx" \
  --threads "$threads" --log "$here/sep_model.curve.json" "${extra[@]}"
/usr/bin/python3 -c "import onnx, sys; onnx.checker.check_model(onnx.load(sys.argv[1]))" "$tmp/model.onnx"
mv "$tmp/model.onnx" "$out"
echo "separation model: $out ($(stat -c %s "$out") bytes)"
