#!/usr/bin/python3
"""Checks the kit's own ground truth for a few seeds.

1. Rendered audio: every written beat on which a drum starts a note, after a short gap, has
   an onset in the drum stem's audio within 5 ms. Drums give sharp onsets that can be timed to
   a fraction of a millisecond; the other parts are placed by the same code.
2. Scoring: the ground truth scored as if it were a result scores perfectly, so the scorer
   reads every file the generator writes.
3. MIDI: read back from the written file with its own tempo map, the notes of the harmony parts
   inside every chord of chords.lab are tones of that chord, together they sound all of its
   tones, and the lowest note at the chord's start is the chord's bass.
4. Live renders (--live): the players are off the beat by design, so the drum onsets are timed
   against their own MIDI notes, and the drum notes against the written beats must sit where
   the song's plan puts the drummer (hi-hat, kick and snare each within 2 ms of its offset).
Exits non-zero on any failure.
"""

import argparse
import json
import os
import sys

import mido
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live  # noqa: E402
import realistic  # noqa: E402
import score  # noqa: E402
import songgen  # noqa: E402

ONSET_TOLERANCE = 0.005
# Seeds with drums, across meters and tempo modes (4/4 swung with rubato, 6/8 stepped, 4/4 at
# 211 BPM, 2/4 with rubato, 3/4 swung and gradual).
SEEDS = [2, 5, 8, 13, 7]
# Realistic renders with drums: recorded kits and a sound font's kit; punk, electronic, metal,
# 6/8 and game music, through reverb and the master bus.
REALISTIC_SEEDS = [1, 4, 8, 15, 14]
# Live renders with drums: punk at 192, rock at 178 with half-time parts, electronic with a
# sparse intro, a slow orchestral waltz.
LIVE_SEEDS = [1, 2, 4, 5]
LIVE_WINDOW = 0.06   # a drum note this near a beat is played on it


def read_lab(path):
    rows = []
    with open(path) as f:
        for line in f:
            a, b, label = line.split()
            rows.append((float(a), float(b), label))
    return rows


def read_beats(path):
    return np.loadtxt(path, ndmin=2)[:, 0]


def midi_notes(path):
    """Notes per channel in seconds, timed by mido from the file alone."""
    notes, sounding = [], {}
    now = 0.0
    for message in mido.MidiFile(path):
        now += message.time
        if message.type == "note_on" and message.velocity > 0:
            sounding[(message.channel, message.note)] = now
        elif message.type in ("note_on", "note_off"):
            start = sounding.pop((message.channel, message.note), None)
            if start is not None:
                notes.append((message.channel, message.note, start, now))
    return notes


def onset_near(signal, rate, time, search=0.02):
    """Onset time of the transient near time: where the rectified first difference of the
    signal first rises above a third of its peak, over a quiet background."""
    a = max(0, int((time - search) * rate))
    b = min(len(signal), int((time + search) * rate))
    window = np.abs(np.diff(signal[a:b]))
    if len(window) < 8:
        return None
    smooth = np.convolve(window, np.ones(16) / 16, mode="same")
    before = smooth[: max(1, int((search - 0.004) * rate))]
    floor = before.max()
    peak = smooth.max()
    if peak < 4 * floor + 1e-5:
        return None
    rise = np.nonzero(smooth > floor + (peak - floor) / 6)[0][0]
    if rise == 0:
        return None  # an earlier sound still rings: no clean onset to time
    return (a + rise) / rate


def check_onsets(folder, played=False):
    """Onset errors of on-beat drum notes; for played (live) songs against the notes' own
    times, which lie off the beat by design."""
    channel = songgen.CHANNELS["drums"]
    audio, rate = songgen.read_wav(os.path.join(folder, "stems", "drums.wav"))
    mono = audio.sum(axis=1)
    beats = read_beats(os.path.join(folder, "beats.txt"))
    notes = [(s, e) for c, _, s, e in midi_notes(os.path.join(folder, "song.mid")) if c == channel]
    starts = np.array(sorted(s for s, _ in notes))
    errors = []
    for beat in beats:
        if len(starts) == 0:
            break
        i = np.searchsorted(starts, beat)
        j = min((j for j in (i - 1, i) if 0 <= j < len(starts)),
                key=lambda j: abs(starts[j] - beat))
        near = abs(starts[j] - beat)
        if near > (LIVE_WINDOW if played else 1e-4):
            continue
        anchor = starts[j] if played else beat
        # Only beats with a note on them, after a short gap that lets the onset stand out; off
        # the beat, only a drum played alone, as drums a few ms apart make one blurred onset.
        if any(s < anchor - 1e-4 and e > anchor - 0.05 for s, e in notes):
            continue
        if played and np.sum(np.abs(starts - anchor) < 0.025) > 1:
            continue
        onset = onset_near(mono, rate, anchor)
        if onset is not None:
            errors.append(onset - anchor)
    return errors


def check_drummer(folder, info):
    """Live renders: problems with the drum notes' offsets from the written beats against the
    drummer the plan describes (median per drum, the bar-to-bar wander averages out)."""
    timing = info["timing"]["drums"]
    beats = read_beats(os.path.join(folder, "beats.txt"))
    notes = [(p, s) for c, p, s, _ in midi_notes(os.path.join(folder, "song.mid"))
             if c == songgen.CHANNELS["drums"]]
    problems = []
    for name, pitches, planned in (("hi-hat", (42,), 0.0),
                                   ("kick", live.KICKS, timing.get("kick_ms", 0.0)),
                                   ("snare", (38, 40), timing.get("snare_ms", 0.0))):
        starts = np.array([s for p, s in notes if p in pitches])
        if not len(starts):
            continue
        nearest = beats[np.abs(beats[None, :] - starts[:, None]).argmin(axis=1)]
        offsets = (starts - nearest)[np.abs(starts - nearest) < LIVE_WINDOW] * 1000
        expected = timing["bias_ms"] + planned
        if len(offsets) and abs(np.median(offsets) - expected) > 2.0:
            problems.append(f"{name} {np.median(offsets):+.1f} ms off the beat, planned "
                            f"{expected:+.1f} ms")
    return problems


def check_chords(folder, complete=True):
    """Returns a list of problems with the written chords against the written notes. Power
    chords (complete=False) sound the root and fifth, not every tone of the chord."""
    harmony = {songgen.CHANNELS[r] for r in songgen.HARMONY_ROLES}
    notes = [n for n in midi_notes(os.path.join(folder, "song.mid")) if n[0] in harmony]
    problems = []
    for start, end, label in read_lab(os.path.join(folder, "chords.lab")):
        inside = [n for n in notes if start - 1e-4 <= n[2] < end - 1e-4]
        if label == "N":
            if inside:
                problems.append(f"{start:.3f} N has {len(inside)} notes")
            continue
        root_name, rest = label.split(":")
        quality, _, bass = rest.partition("/")
        root = songgen.NOTE_NAMES.index(root_name)
        chord = {"root": root, "quality": quality, "bass": bass or None}
        tones = set(songgen.chord_pitch_classes(chord))
        played = {n[1] % 12 for n in inside}
        if not played <= tones:
            problems.append(f"{start:.3f} {label}: foreign tones {sorted(played - tones)}")
        if complete and played != tones:
            problems.append(f"{start:.3f} {label}: missing tones {sorted(tones - played)}")
        first = [n for n in inside if n[2] < start + 1e-4]
        if not first:
            problems.append(f"{start:.3f} {label}: nothing starts with the chord")
        elif min(n[1] for n in first) % 12 != songgen.chord_bass_pc(chord):
            problems.append(f"{start:.3f} {label}: lowest note is not the bass")
        if any(n[3] > end + 1e-4 for n in inside):
            problems.append(f"{start:.3f} {label}: a note outlasts the chord")
    return problems


def check_self_scoring(folder):
    """Returns the scores that are not perfect when the truth is scored against itself."""
    imperfect = []
    for name, truth_file, _, scorer, columns, _ in score.ANALYSES:
        path = os.path.join(folder, truth_file)
        result = scorer(path, path)
        for column in columns:
            value = result.get(column)
            if isinstance(value, float) and column not in ("ref", "est", "ref BPM", "est BPM"):
                # No error, and no song at another metrical level.
                perfect = 0.0 if column in ("error cents", *score.METRICAL_LEVELS) else 1.0
                if abs(value - perfect) > 1e-9:
                    imperfect.append(f"{name} {column} {value:.4f}")
    return imperfect


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seeds", type=int, nargs="*")
    parser.add_argument("--realistic", action="store_true", help="check the realistic renders")
    parser.add_argument("--live", action="store_true", help="check the live renders")
    args = parser.parse_args()
    module = live if args.live else realistic if args.realistic else songgen
    failed = False
    for seed in args.seeds or (LIVE_SEEDS if args.live else REALISTIC_SEEDS if args.realistic
                               else SEEDS):
        folder = module.cached_song(seed, stems=True)
        with open(os.path.join(folder, "song.json")) as f:
            info = json.load(f)
        if "drums" not in info["roles"]:
            print(f"seed {seed}: has no drums, pick seeds with drums")
            failed = True
            continue
        errors = check_onsets(folder, played=args.live)
        # Live players start their notes off the chord changes by design: no note-wise chord check.
        problems = [] if args.live else check_chords(folder, complete=not info.get("distorted"))
        if args.live:
            drummer = check_drummer(folder, info)
            print(f"seed {seed}: drum notes " + ("sit where the plan puts them" if not drummer
                                                 else "MISPLACED"))
            problems += drummer
        if errors:
            e = np.abs(np.array(errors)) * 1000
            late = int(np.sum(e > ONSET_TOLERANCE * 1000))
            print(f"seed {seed}: {len(e)} on-beat drum onsets, mean {np.mean(errors) * 1000:+.2f} ms,"
                  f" max |error| {e.max():.2f} ms, {late} beyond 5 ms")
            if late:
                failed = True
        else:
            print(f"seed {seed}: no on-beat drum onset found")
            failed = True
        if not args.live:
            print(f"seed {seed}: chords {'match the notes' if not problems else 'WRONG'}")
        imperfect = check_self_scoring(folder)
        print(f"seed {seed}: the truth scores " + ("perfectly" if not imperfect else
                                                     "imperfectly: " + ", ".join(imperfect)))
        failed = failed or bool(imperfect)
        for p in problems[:10]:
            print("   ", p)
        failed = failed or bool(problems)
    print("self-test " + ("FAILED" if failed else "passed"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
