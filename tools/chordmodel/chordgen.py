#!/usr/bin/python3
"""Chord-focused renders for the chord models: every quality on every root, in many voicings.

A clip is planned from its seed alone: a run of chords of random quality and root (so every one
of the qualities in qualities.tsv is heard on all 12 roots across a few hundred clips), played by
one or two General MIDI instruments (pianos, guitars, organs, strings, pads) in close, open or
spread voicings with doublings and sustained, repeated, arpeggiated or strummed, with or without
a bass, with or without drums, at several loudness levels and a detuning within +-40 cents.
Rendered by the evaluation kit's synthesiser, so onsets land where the labels say.
"""

import os
import sys

import numpy as np

KIT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "eval")
sys.path.insert(0, KIT)
import songgen  # noqa: E402

SR = songgen.SAMPLE_RATE
HERE = os.path.dirname(os.path.abspath(__file__))

HARMONY_PROGRAMS = {
    "piano": list(range(0, 8)),
    "guitar": list(range(24, 32)),
    "organ": list(range(16, 21)),
    "strings": list(range(40, 52)),
    "pad": list(range(88, 96)),
}
BASS_PROGRAMS = list(range(32, 40))
PATTERNS = ("sustain", "repeat", "arp", "strum")


def load_qualities(path=os.path.join(HERE, "qualities.tsv")):
    """The one table of chord-quality notes: {quality: (bass interval, intervals, standard label)}."""
    table = {}
    with open(path) as f:
        for line in f:
            if not line.strip() or line.startswith("# "):
                continue
            quality, intervals, label = line.rstrip("\n").split("\t")
            steps = [int(s) for s in intervals.split()]
            table[quality] = (steps[0], steps, label)
    return table


QUALITIES = load_qualities()
QUALITY_ORDER = list(QUALITIES)


class ChordClip:
    """A song-like object for songgen.Synth: notes in samples, the plan the synthesiser reads."""

    def __init__(self, seed, seconds=40.0):
        rng = np.random.default_rng(seed * 13 + 7)
        self.rng = rng
        instruments = ["keys"] + (["pad"] if rng.random() < 0.4 else [])
        kinds = list(HARMONY_PROGRAMS)
        programs = {role: int(rng.choice(HARMONY_PROGRAMS[kinds[rng.integers(len(kinds))]]))
                    for role in instruments}
        roles = list(instruments)
        if rng.random() < 0.6:
            roles.append("bass")
            programs["bass"] = int(rng.choice(BASS_PROGRAMS))
        if rng.random() < 0.5:
            roles.append("drums")
        level = rng.uniform(0.35, 1.0)  # loudness of the playing: velocities
        self.plan = {
            "tuning_cents": round(float(rng.uniform(-40, 40)), 2),
            "roles": roles,
            "programs": programs,
            "volumes": {r: int(np.clip(rng.integers(70, 128), 1, 127)) for r in roles},
            "reverb": int(rng.integers(0, 100)) if rng.random() < 0.4 else 0,
        }
        self.notes = {r: [] for r in roles}
        self.chords = []  # (start s, end s, root pitch class, quality)
        beat = 60.0 / rng.uniform(70, 160)
        t = 0.5
        while t < seconds:
            length = beat * int(rng.choice([2, 3, 4, 4, 6, 8]))
            root = int(rng.integers(12))
            quality = QUALITY_ORDER[rng.integers(len(QUALITY_ORDER))]
            self.add_chord(t, t + length, root, quality, beat, level)
            self.chords.append((t, t + length, root, quality))
            t += length
        self.duration = t + 1.5
        if "drums" in roles:
            self.add_drums(beat, level)

    def sample(self, tick):
        return int(tick)

    def voicing(self, root, quality, low):
        bass_step, steps, _ = QUALITIES[quality]
        bass = low + (root + bass_step - low) % 12
        upper = sorted({(root + s) % 12 for s in steps} - {(root + bass_step) % 12}) or [(root + bass_step) % 12]
        start = int(self.rng.integers(len(upper)))
        upper = upper[start:] + upper[:start]
        notes = [bass]
        for pc in upper:
            notes.append(notes[-1] + 1 + (pc - notes[-1] - 1) % 12)
        style = self.rng.integers(4)
        if style == 1 and len(notes) >= 3:
            notes[1] += 12  # open
        elif style == 2:
            notes = [notes[0]] + [n + 12 for n in notes[1:]]  # spread above the bass
        elif style == 3:
            notes = notes + [notes[1 + int(self.rng.integers(max(1, len(notes) - 1))) % len(notes)] + 12]
        return sorted(set(notes))

    def add_chord(self, start, end, root, quality, beat, level):
        rng = self.rng
        for role in [r for r in self.plan["roles"] if r in ("keys", "pad")]:
            low = int(rng.integers(45, 57)) if "bass" not in self.plan["roles"] else int(rng.integers(48, 60))
            notes = self.voicing(root, quality, low)
            pattern = PATTERNS[rng.integers(len(PATTERNS))] if role == "keys" else "sustain"
            velocity = lambda: int(np.clip(level * rng.uniform(70, 127), 20, 127))  # noqa: E731
            if pattern == "sustain":
                for p in notes:
                    self.note(role, start, end, p, velocity())
            elif pattern == "repeat":
                for t in np.arange(start, end - 1e-6, beat):
                    for p in notes:
                        self.note(role, t, min(t + beat, end), p, velocity())
            elif pattern == "arp":
                sequence = notes + notes[1:-1][::-1] if len(notes) > 2 else notes
                for i, t in enumerate(np.arange(start, end - 1e-6, beat / 2)):
                    self.note(role, t, min(t + beat, end), sequence[i % len(sequence)], velocity())
            else:
                for t in np.arange(start, end - 1e-6, beat):
                    for k, p in enumerate(notes):
                        self.note(role, t + 0.012 * k, min(t + beat, end), p, velocity())
        if "bass" in self.plan["roles"]:
            bass_step = QUALITIES[quality][0]
            pitch = 28 + (root + bass_step - 28) % 12
            if rng.random() < 0.5:
                self.note("bass", start, end, pitch, int(np.clip(level * rng.uniform(80, 127), 30, 127)))
            else:
                for t in np.arange(start, end - 1e-6, beat):
                    self.note("bass", t, min(t + beat * 0.9, end), pitch,
                              int(np.clip(level * rng.uniform(80, 127), 30, 127)))

    def add_drums(self, beat, level):
        for i, t in enumerate(np.arange(0.5, self.duration - 1.5, beat / 2)):
            v = int(np.clip(level * self.rng.uniform(70, 120), 20, 127))
            self.note("drums", t, t + 0.1, 42, v)
            if i % 4 == 0:
                self.note("drums", t, t + 0.1, 36, v)
            elif i % 4 == 2:
                self.note("drums", t, t + 0.1, 38, v)

    def note(self, role, start, end, pitch, velocity):
        self.notes[role].append((int(round(start * SR)), int(round(end * SR)), int(pitch), int(velocity)))


def render(seed, seconds=40.0):
    """(stereo mix at 44.1 kHz, chords as (start, end, root, quality))."""
    clip = ChordClip(seed, seconds)
    frames = int(np.ceil(clip.duration * SR))
    mix = songgen.Synth().render(clip, list(songgen.CHANNELS), frames, clip.plan["reverb"])
    peak = np.max(np.abs(mix)) or 1.0
    mix = mix * (10 ** (np.random.default_rng(seed).uniform(-20, -1) / 20) / peak)
    return mix, clip.chords
