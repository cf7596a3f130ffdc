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
splits=plain,realistic,live
runner_options=()
while (($#)); do
  case $1 in
    --seeds) seeds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --self-test) self_test=1; shift ;;
    --splits) splits=$2; shift 2 ;;
    --beat-model) runner_options+=(--beat-model "$(realpath "$2")"); shift 2 ;;
    --chord-models) runner_options+=(--chord-models "$(realpath "$2")"); shift 2 ;;
    *) echo "usage: $0 [--seeds 1-30] [--jobs N] [--out DIR] [--self-test] [--beat-model M.onnx]" \
            "[--chord-models C.bin] [--splits plain,realistic,live]" >&2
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

# One split is the plain renders, the others the same seeds rendered as records sound, and as
# records played by people sound (live); results of the plain split keep their old places
# (results/, scores.json).
named_scores=()
for split in ${splits//,/ }; do
  case $split in
    plain) generate_options=(); prefix= ;;
    realistic) generate_options=(--realistic); prefix=realistic- ;;
    live) generate_options=(--live); prefix=live- ;;
    *) echo "evaluate: unknown split $split (plain, realistic, live)" >&2; exit 2 ;;
  esac
  echo "evaluate: generating $split songs $seeds"
  mapfile -t songs < <(/usr/bin/python3 "$kit/generate.py" --seeds "$seeds" --jobs "$jobs" \
    "${generate_options[@]}")
  truth=$(dirname "${songs[0]}")

  results=$out/${prefix}results
  rm -rf "$results"
  mkdir -p "$results"
  echo "evaluate: analysing ${#songs[@]} $split songs"
  printf '%s\n' "${songs[@]}" |
    xargs -P "$jobs" -I{} sh -c 'r=$0 s=$1 o=$2; shift 2; "$r" analyse "$s/mix.wav" "$o/$(basename "$s")" "$@"' \
      "$runner" {} "$results" "${runner_options[@]}"

  echo "== split: $split"
  /usr/bin/python3 "$kit/score.py" "$truth" "$results" --json "$out/${prefix}scores.json" \
    --songs $(printf '%s\n' "${songs[@]}" | xargs -n1 basename)
  named_scores+=("$split=$out/${prefix}scores.json")
done
echo
/usr/bin/python3 "$kit/score.py" --splits "${named_scores[@]}"
echo "evaluate: scores in $out/ (scores.json, realistic-scores.json, live-scores.json)"
