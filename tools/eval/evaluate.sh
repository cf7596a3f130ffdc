#!/usr/bin/env bash
# The evaluation kit's one command: set up, build the runner, generate the fixed test set,
# analyse every song with the project's code, score and print the summary. See README.md.
set -euo pipefail
kit=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$kit/../.." && pwd)
build=${QUAVERO_BUILD_DIR:-$root/build}

seeds=1-30
jobs=$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))
out=$build/eval
self_test=0
runner_options=()
while (($#)); do
  case $1 in
    --seeds) seeds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --self-test) self_test=1; shift ;;
    --beat-model) runner_options+=(--beat-model "$(realpath "$2")"); shift 2 ;;
    --chord-models) runner_options+=(--chord-models "$(realpath "$2")"); shift 2 ;;
    *) echo "usage: $0 [--seeds 1-30] [--jobs N] [--out DIR] [--self-test] [--beat-model M.onnx] [--chord-models C.bin]" >&2
       exit 2 ;;
  esac
done

"$root/scripts/setup.sh"
"$kit/setup.sh"

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DQUAVERO_ORT_DIR="$("$root/scripts/fetch-onnxruntime.sh")"
fi
cmake --build "$build" --target quavero_eval_runner
runner=$build/tools/eval/quavero_eval_runner

if ((self_test)); then
  /usr/bin/python3 "$kit/selftest.py"
fi

echo "evaluate: generating songs $seeds"
mapfile -t songs < <(/usr/bin/python3 "$kit/generate.py" --seeds "$seeds" --jobs "$jobs")
truth=$(dirname "${songs[0]}")

results=$out/results
rm -rf "$results"
mkdir -p "$results"
echo "evaluate: analysing ${#songs[@]} songs"
printf '%s\n' "${songs[@]}" |
  xargs -P "$jobs" -I{} sh -c 'r=$0 s=$1 o=$2; shift 2; "$r" analyse "$s/mix.wav" "$o/$(basename "$s")" "$@"' \
    "$runner" {} "$results" "${runner_options[@]}"

/usr/bin/python3 "$kit/score.py" "$truth" "$results" --json "$out/scores.json" \
  --songs $(printf '%s\n' "${songs[@]}" | xargs -n1 basename)
echo "evaluate: scores in $out/scores.json"
