#!/usr/bin/env bash
# Renders the piano bar's four piano notes (F#2, F#3, F#4, F#5) from Debian's General MIDI sound
# font (fluid-soundfont-gm, MIT licence) with fluidsynth, dry, and writes them as stereo 44.1 kHz
# Ogg Vorbis files into resources/sounds/piano/. Installs the two Debian packages when missing.
#
#   tools/sounds/render_piano.sh [output folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-$root/resources/sounds/piano}
"$root/scripts/install-packages.sh" fluidsynth fluid-soundfont-gm sox vorbis-tools

font=/usr/share/sounds/sf2/FluidR3_GM.sf2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# name, MIDI note, seconds kept (higher notes die away sooner)
while read -r name note seconds; do
  /usr/bin/python3 - "$work/$name.mid" "$note" <<'PY'
import struct, sys
path, note = sys.argv[1], int(sys.argv[2])
ticks = 480  # per quarter note at 120 BPM: 960 ticks a second
def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)
# Acoustic grand, held 6 s, then 3 s of release.
events = (vlq(0) + bytes([0xC0, 0]) + vlq(0) + bytes([0x90, note, 100])
          + vlq(6 * 960) + bytes([0x80, note, 0]) + vlq(3 * 960) + bytes([0xFF, 0x2F, 0]))
track = b"MTrk" + struct.pack(">I", len(events)) + events
open(path, "wb").write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, ticks) + track)
PY
  fluidsynth -ni -q -R 0 -C 0 -g 0.9 -r 44100 -F "$work/$name.wav" "$font" "$work/$name.mid"
  # Keep the note's own length with a short fade at the end, one gain for all four (peaks near
  # -6 dBFS, so chords do not clip), 16-bit stereo before encoding.
  sox -D "$work/$name.wav" -b 16 -c 2 "$work/$name-cut.wav" trim 0 "$seconds" fade t 0 "$seconds" 0.4 vol 2.5
  oggenc -Q -q 5 --serial 1 -o "$out/piano_$name.ogg" "$work/$name-cut.wav"
done <<'LIST'
Fs5 78 4.4
Fs4 66 6.1
Fs3 54 7.5
Fs2 42 7.9
LIST
