#!/usr/bin/env bash
# Smoke run of the evaluation runner on a five-second tone: both modes work and write what
# the kit reads, and a beat model from a file drives the beat tracker.
# Usage: runner_smoke.sh RUNNER SCRATCH_FOLDER BEAT_MODEL.onnx
set -euo pipefail
runner=$1
scratch=$2
model=$3
rm -rf "$scratch"
mkdir -p "$scratch"
sox -n -r 44100 -c 2 -b 16 "$scratch/tone.wav" synth 5 sine 440 vol 0.5

"$runner" analyse "$scratch/tone.wav" "$scratch/out"
grep -q '"audio_seconds": 5' "$scratch/out/timing.json"
grep -q '"analysis copy"' "$scratch/out/timing.json"
grep -qx '0.00' "$scratch/out/tuning.txt"  # a 440 Hz tone is in concert pitch

"$runner" analyse "$scratch/tone.wav" "$scratch/beats" --beat-model "$model"
grep -q '"beats"' "$scratch/beats/timing.json"
test -s "$scratch/beats/beats.txt"
# with the built-in chord models: chords, and the key from them
test -s "$scratch/beats/chords.lab"
grep -Eq '^[A-G][b#]? (major|minor)$' "$scratch/beats/key.txt"

if "$runner" analyse "$scratch/tone.wav" "$scratch/none" --chord-models "$scratch/tone.wav" 2>/dev/null; then
  echo "a file that is no chord model container must fail" >&2
  exit 1
fi

if "$runner" analyse "$scratch/tone.wav" "$scratch/none" --beat-model "$scratch/tone.wav" 2>/dev/null; then
  echo "a file that is no model must fail" >&2
  exit 1
fi

"$runner" features "$scratch/tone.wav" "$scratch/features.f32"
# 5 s at 11,025 Hz is 430 whole frames of 128 samples, 81 floats each.
test "$(stat -c %s "$scratch/features.f32")" -eq $((430 * 81 * 4))

"$runner" chroma "$scratch/tone.wav" "$scratch/chroma.f32"
# Whole frames of 5 bands x 12 pitch classes.
size=$(stat -c %s "$scratch/chroma.f32")
test "$size" -gt 0
test $((size % (60 * 4))) -eq 0

if "$runner" analyse "$scratch/missing.wav" "$scratch/none" 2>/dev/null; then
  echo "a missing file must fail" >&2
  exit 1
fi

# Non-ASCII names and formats other than WAV go through the app's loader as well.
cp "$scratch/tone.wav" "$scratch/Café.wav"
"$runner" analyse "$scratch/Café.wav" "$scratch/cafe"
grep -qx '0.00' "$scratch/cafe/tuning.txt"
sox "$scratch/tone.wav" "$scratch/tone.flac"
"$runner" analyse "$scratch/tone.flac" "$scratch/flac"
grep -q '"audio_seconds": 5' "$scratch/flac/timing.json"

# ...and meet its checks: a header claiming 1 Hz, and a FLAC cut short.
cp "$scratch/tone.wav" "$scratch/slow.wav"
printf '\x01\x00\x00\x00' | dd of="$scratch/slow.wav" bs=1 seek=24 conv=notrunc status=none
head -c $(( $(stat -c %s "$scratch/tone.flac") / 2 )) "$scratch/tone.flac" > "$scratch/cut.flac"
for bad in slow.wav cut.flac; do
  if "$runner" analyse "$scratch/$bad" "$scratch/none" 2>/dev/null; then
    echo "$bad must fail" >&2
    exit 1
  fi
done
echo "runner smoke run passed"
