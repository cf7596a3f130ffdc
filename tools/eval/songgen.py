"""Synthetic songs with exact ground truth, deterministic by seed.

A song is planned in MIDI ticks over an explicit tempo map; every ground-truth time (beats,
chords, sections) is computed from that same map, so it is exact up to the synthesiser's own
event timing. Rendering is done by fluidsynth with the General MIDI sound font.
"""

import hashlib
import json
import os
import shutil
import wave

import mido
import numpy as np

SAMPLE_RATE = 44100
TICKS_PER_QUARTER = 480
EIGHTH = 240
SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
NOTE_NAMES = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"]

# Seed ranges of the splits; nothing trains or tunes on the test split.
SPLITS = {"test": (1, 999), "validation": (1000, 9999), "train": (10000, 10**9)}

QUALITIES = {
    "maj": (0, 4, 7), "min": (0, 3, 7), "7": (0, 4, 7, 10), "maj7": (0, 4, 7, 11),
    "min7": (0, 3, 7, 10), "dim": (0, 3, 6), "aug": (0, 4, 8), "sus2": (0, 2, 7),
    "sus4": (0, 5, 7), "min6": (0, 3, 7, 9), "maj6": (0, 4, 7, 9),
}
# Inversions in the label's own interval names.
INVERSIONS = {
    "maj": {"3": 4, "5": 7}, "min": {"b3": 3, "5": 7}, "7": {"3": 4, "b7": 10},
    "maj7": {"3": 4, "7": 11}, "min7": {"b3": 3, "b7": 10}, "maj6": {"3": 4},
}

METERS = [((4, 4), 0.50), ((3, 4), 0.16), ((6, 8), 0.16), ((2, 4), 0.08), ((5, 4), 0.10)]
TEMPO_RANGE = {(4, 4): (55, 215), (3, 4): (55, 200), (6, 8): (55, 120), (2, 4): (70, 215),
               (5, 4): (70, 180)}

PROGRAMS = {
    "keys": [0, 1, 2, 4, 5, 16, 18],
    "guitar": [24, 25, 26, 27, 29],
    "strings": [48, 49, 50, 44],
    "pad": [88, 89, 90, 91, 95],
    "bass": [32, 33, 34, 35, 38, 39],
    "lead": [73, 65, 56, 80, 81, 71, 53, 54, 68, 11],
}
CHANNELS = {"bass": 0, "keys": 1, "guitar": 2, "strings": 3, "pad": 4, "lead": 5, "drums": 9}
HARMONY_ROLES = ("bass", "keys", "guitar", "strings", "pad")
STEMS = {"bass": ("bass",), "drums": ("drums",), "vocal": ("lead",),
         "other": ("keys", "guitar", "strings", "pad")}

FORMS = [
    ["intro", "verse", "chorus", "verse", "chorus", "bridge", "chorus", "outro"],
    ["intro", "verse", "verse", "chorus", "verse", "chorus", "outro"],
    ["verse", "chorus", "verse", "chorus", "bridge", "chorus"],
    ["intro", "chorus", "verse", "chorus", "bridge", "verse", "chorus", "outro"],
    ["intro", "verse", "chorus", "bridge", "chorus", "outro"],
]
ROLE_VOLUME = {"drums": 100, "bass": 105, "lead": 100, "pad": 75}
ENERGY = {"intro": 0.6, "verse": 0.75, "chorus": 0.95, "bridge": 0.8, "outro": 0.65}


def split_of(seed):
    for name, (low, high) in SPLITS.items():
        if low <= seed <= high:
            return name
    raise ValueError(f"seed {seed} is in no split")


def chord_label(root, quality, bass=None):
    label = f"{NOTE_NAMES[root]}:{quality}"
    return label + (f"/{bass}" if bass else "")


def chord_pitch_classes(chord):
    return sorted({(chord["root"] + i) % 12 for i in QUALITIES[chord["quality"]]})


def chord_bass_pc(chord):
    shift = INVERSIONS[chord["quality"]][chord["bass"]] if chord["bass"] else 0
    return (chord["root"] + shift) % 12


class Planner:
    """Plans one song from a seed: form, meter, tempo map, harmony, parts."""

    def __init__(self, seed, min_seconds=60.0, max_seconds=180.0):
        self.seed = seed
        self.rng = np.random.default_rng(seed)
        self.min_seconds = min_seconds
        self.max_seconds = max_seconds

    # ---- choices -------------------------------------------------------------------------
    def pick(self, items, weights=None):
        if weights is not None:
            weights = np.asarray(weights, dtype=float) / np.sum(weights)
        return items[self.rng.choice(len(items), p=weights)]

    def chance(self, p):
        return self.rng.random() < p

    # ---- the plan ------------------------------------------------------------------------
    def plan(self):
        r = self.rng
        meter = self.pick([m for m, _ in METERS], [w for _, w in METERS])
        low, high = TEMPO_RANGE[meter]
        bpm = float(np.exp(r.uniform(np.log(low), np.log(high))))
        tempo_mode = self.pick(["steady", "stepped", "gradual", "rubato"], [0.4, 0.2, 0.2, 0.2])
        song = {
            "seed": self.seed, "split": split_of(self.seed),
            "meter": f"{meter[0]}/{meter[1]}", "bpm": round(bpm, 3), "tempo_mode": tempo_mode,
            "tonic": int(r.integers(12)), "mode": self.pick(["major", "minor"], [0.6, 0.4]),
            "tuning_cents": round(float(r.uniform(-40, 40)), 2),
            "swing": 0.0, "reverb": 0, "noise_snr_db": None,
        }
        if meter != (6, 8) and self.chance(0.2):
            song["swing"] = round(float(r.uniform(0.58, 0.68)), 3)
        if self.chance(0.5):
            song["reverb"] = int(r.integers(20, 90))
        if self.chance(0.25):
            song["noise_snr_db"] = round(float(r.uniform(20, 45)), 1)
        song["roles"] = self.pick_roles()
        song["programs"] = {role: int(self.pick(PROGRAMS[role])) for role in song["roles"]
                            if role != "drums"}
        # The balance of the mix differs from song to song (MIDI volume, about ±4 dB).
        song["volumes"] = {
            role: int(np.clip(ROLE_VOLUME.get(role, 90) + r.integers(-25, 26), 40, 127))
            for role in song["roles"]}
        song["form"] = self.pick(FORMS)
        song["sections"] = self.section_material(song, meter)
        self.fit_length(song, meter, bpm)
        return song

    def pick_roles(self):
        roles = ["bass"] if self.chance(0.9) else []
        if self.chance(0.7):
            roles.append("drums")
        if self.chance(0.85):
            roles.append("lead")
        harmony = [role for role in ("keys", "guitar", "strings", "pad") if self.chance(0.5)]
        if not harmony:
            harmony = [self.pick(["keys", "guitar"])]
        return roles + harmony

    def section_material(self, song, meter):
        """One piece of material per section kind: repeats of a kind are the same music."""
        material = {}
        for kind in dict.fromkeys(song["form"]):
            bars = int(self.pick([4, 8], [0.4, 0.6]))
            per_bar = 2 if meter == (4, 4) and self.chance(0.25) else 1
            material[kind] = {
                "bars": bars,
                "chords": self.progression(song, kind, 4 * per_bar),
                "per_bar": per_bar,
                "patterns": {
                    "keys": self.pick(["block", "sustain", "arp", "broken", "offbeat"]),
                    "guitar": self.pick(["strum", "arp", "block"]),
                    "strings": self.pick(["sustain", "half"]),
                    "pad": "sustain",
                    "bass": self.pick(["roots", "root_fifth", "eighths", "syncopated"]),
                    "drums": self.pick(["basic", "busy", "half"]),
                },
                "roles": self.section_roles(song["roles"], kind),
                "melody_seed": int(self.rng.integers(2**31)),
            }
        return material

    def section_roles(self, roles, kind):
        if kind in ("intro", "outro"):
            kept = [r for r in roles if r not in ("lead",) and self.chance(0.7)]
        elif kind == "verse":
            kept = [r for r in roles if self.chance(0.85)]
        else:
            kept = list(roles)
        chord_roles = ("keys", "guitar", "strings", "pad")
        if not any(r in chord_roles for r in kept):
            kept += [r for r in roles if r in chord_roles][:1]
        return kept

    def progression(self, song, kind, length):
        major = song["mode"] == "major"
        # Diatonic degrees: (semitones above the tonic, triad quality, colours it may take).
        if major:
            degrees = [(0, "maj", ["maj7", "maj6", "sus2", "sus4"]), (2, "min", ["min7"]),
                       (4, "min", ["min7"]), (5, "maj", ["maj7", "maj6", "sus2"]),
                       (7, "maj", ["7", "sus4"]), (9, "min", ["min7"]), (11, "dim", [])]
            weights = [3, 2, 1, 3, 3, 2, 0.3]
        else:
            degrees = [(0, "min", ["min7", "min6"]), (2, "dim", []), (3, "maj", ["maj7", "aug"]),
                       (5, "min", ["min7", "min6"]), (7, "maj", ["7", "sus4"]),
                       (8, "maj", ["maj7"]), (10, "maj", ["7", "sus2"])]
            weights = [3, 0.3, 2, 2, 3, 2, 2]
        chords = []
        for i in range(length):
            if i == 0 and kind in ("verse", "chorus", "intro", "outro"):
                index = 0 if kind != "intro" or self.chance(0.7) else 3
            else:
                index = int(self.rng.choice(len(degrees), p=np.array(weights) / sum(weights)))
            shift, quality, colours = degrees[index]
            if colours and self.chance(0.35):
                quality = self.pick(colours)
            bass = None
            if quality in INVERSIONS and self.chance(0.15):
                bass = self.pick(list(INVERSIONS[quality]))
            chord = {"root": (song["tonic"] + shift) % 12, "quality": quality, "bass": bass}
            if chords and chords[-1] == chord:
                chord = {"root": (song["tonic"] + 7) % 12, "quality": "7" if major else "maj",
                         "bass": None}
            chords.append(chord)
        return chords

    def fit_length(self, song, meter, bpm):
        """Scales section lengths until the song lasts between the two limits."""
        beat_seconds = 60.0 / bpm
        beats_per_bar = 2 if meter == (6, 8) else meter[0]

        def seconds():
            return sum(song["sections"][k]["bars"] for k in song["form"]) * beats_per_bar * \
                beat_seconds

        for _ in range(8):
            if seconds() < self.min_seconds:
                for material in song["sections"].values():
                    material["bars"] *= 2
            elif seconds() > self.max_seconds:
                longest = max(song["sections"].values(), key=lambda m: m["bars"])
                if longest["bars"] <= 2:
                    break
                longest["bars"] //= 2
            else:
                break
        while seconds() > self.max_seconds and len(song["form"]) > 3:
            song["form"] = song["form"][:-2] + song["form"][-1:]


class Song:
    """A planned song laid out in ticks: bars, beats, tempo map, chords and notes."""

    def __init__(self, plan):
        self.plan = plan
        self.rng = np.random.default_rng(plan["seed"] + 7919)
        numerator, denominator = (int(x) for x in plan["meter"].split("/"))
        self.meter = (numerator, denominator)
        self.beat_ticks = 720 if self.meter == (6, 8) else TICKS_PER_QUARTER
        self.beats_per_bar = 2 if self.meter == (6, 8) else numerator
        self.notes = {role: [] for role in CHANNELS}   # (start, end, pitch, velocity)
        self.bars = []       # (start tick, beats, meter text)
        self.chords = []     # (start tick, end tick, chord)
        self.sections = []   # (start tick, end tick, kind)
        self.tempo = []      # (tick, microseconds per quarter)
        self.lead_in = int(self.rng.integers(0, 2 * self.beat_ticks // 10)) * 10
        self.layout()
        self.make_tempo_map()
        self.timeline = self.tick_times()

    # ---- layout ---------------------------------------------------------------------------
    def layout(self):
        tick = self.lead_in
        plan = self.plan
        for position, kind in enumerate(plan["form"]):
            material = plan["sections"][kind]
            start = tick
            chord_count = len(material["chords"])
            for bar in range(material["bars"]):
                beats = self.beats_per_bar
                meter = plan["meter"]
                # Now and then a 4/4 bridge ends on a 2/4 bar.
                if (kind == "bridge" and bar == material["bars"] - 1 and self.meter == (4, 4)
                        and plan["seed"] % 5 == 0):
                    beats, meter = 2, "2/4"
                bar_ticks = beats * self.beat_ticks
                self.bars.append((tick, beats, meter))
                per_bar = material["per_bar"] if beats == self.beats_per_bar else 1
                for half in range(per_bar):
                    index = (bar * material["per_bar"] + half) % chord_count
                    length = bar_ticks // per_bar
                    self.chords.append((tick + half * length, tick + (half + 1) * length,
                                        material["chords"][index]))
                self.write_bar(kind, material, tick, beats, bar, position)
                tick += bar_ticks
            self.sections.append((start, tick, kind))
        self.end_tick = tick
        self.tail_ticks = 2 * self.beat_ticks

    def make_tempo_map(self):
        plan = self.plan
        bpm = plan["bpm"]
        mode = plan["tempo_mode"]
        quarter_per_beat = self.beat_ticks / TICKS_PER_QUARTER
        low, high = TEMPO_RANGE.get(self.meter, (55, 215))

        def micros(beat_bpm):
            beat_bpm = min(max(beat_bpm, low), high)
            return int(round(60e6 / beat_bpm / quarter_per_beat))

        if mode == "steady":
            self.tempo = [(0, micros(bpm))]
        elif mode == "stepped":
            self.tempo = [(0, micros(bpm))]
            for start, _, kind in self.sections[1:]:
                factor = {"chorus": 1.06, "bridge": 0.9, "outro": 0.95}.get(kind, 1.0)
                self.tempo.append((start, micros(bpm * factor)))
        elif mode == "rubato":
            # A player's push and pull: a smooth random drift of a few percent, beat by beat.
            self.tempo = [(0, micros(bpm))]
            drift = 0.0
            for tick in range(self.lead_in, self.end_tick, self.beat_ticks):
                drift = float(np.clip(0.85 * drift + self.rng.normal(0, 0.012), -0.06, 0.06))
                self.tempo.append((tick, micros(bpm * (1 + drift))))
        else:
            target = bpm * float(self.rng.choice([0.8, 0.88, 1.12, 1.25]))
            self.tempo = [(0, micros(bpm))]
            first, last = self.lead_in, self.end_tick
            for tick in range(first, last, self.beat_ticks):
                fraction = (tick - first) / max(1, last - first)
                self.tempo.append((tick, micros(bpm + (target - bpm) * fraction)))
        self.tempo.sort()

    def tick_times(self):
        """Tempo map as arrays so any tick converts to seconds exactly."""
        ticks = np.array([t for t, _ in self.tempo], dtype=np.int64)
        micros = np.array([m for _, m in self.tempo], dtype=np.float64)
        seconds = np.concatenate([[0.0], np.cumsum(np.diff(ticks) * micros[:-1]
                                                  / TICKS_PER_QUARTER / 1e6)])
        return ticks, micros, seconds

    def sample(self, tick):
        return int(round(self.seconds(tick) * SAMPLE_RATE))

    def seconds(self, tick):
        ticks, micros, seconds = self.timeline
        i = int(np.searchsorted(ticks, tick, side="right") - 1)
        return float(seconds[i] + (tick - ticks[i]) * micros[i] / TICKS_PER_QUARTER / 1e6)

    # ---- parts ----------------------------------------------------------------------------
    def swing(self, tick, bar_start):
        if not self.plan["swing"]:
            return tick
        offset = (tick - bar_start) % self.beat_ticks
        if offset == EIGHTH:
            return tick + int(round((self.plan["swing"] - 0.5) * 2 * EIGHTH))
        return tick

    def add(self, role, start, end, pitch, velocity, bar_start):
        start = self.swing(start, bar_start)
        end = self.swing(end, bar_start)
        if end - start >= 10:
            self.notes[role].append((start, end - 5, int(pitch), int(np.clip(velocity, 20, 127))))

    def velocity(self, kind, base, accent=1.0):
        return base * ENERGY[kind] * accent + self.rng.normal(0, 5)

    def chord_at(self, tick):
        for start, end, chord in self.chords[::-1]:
            if start <= tick:
                return start, end, chord
        raise ValueError("no chord")

    def write_bar(self, kind, material, bar_start, beats, bar_index, position):
        bar_end = bar_start + beats * self.beat_ticks
        patterns = material["patterns"]
        roles = material["roles"]
        chord_spans = [c for c in self.chords if bar_start <= c[0] < bar_end]
        for start, end, chord in chord_spans:
            for role in ("keys", "guitar", "strings", "pad"):
                if role in roles:
                    self.write_chord_part(role, patterns[role], kind, chord, start, end, bar_start)
            if "bass" in roles:
                self.write_bass(patterns["bass"], kind, chord, start, end, bar_start)
        if "drums" in roles:
            last_of_section = bar_index == material["bars"] - 1
            self.write_drums(patterns["drums"], kind, bar_start, beats, bar_index,
                             last_of_section, position)
        if "lead" in roles:
            self.write_melody(material, kind, bar_start, bar_end, bar_index)

    def voicing(self, chord, low, spread):
        """Chord tones from the chord's bass upwards, all tones present, bass lowest."""
        bass = chord_bass_pc(chord)
        pcs = chord_pitch_classes(chord)
        first = low + (bass - low) % 12
        notes = [first]
        others = [pc for pc in pcs if pc != bass]
        if spread:
            others = others[1:] + others[:1]
        for pc in others:
            candidate = notes[-1] + 1 + (pc - notes[-1] - 1) % 12
            notes.append(candidate)
        if spread and len(notes) >= 3:
            notes[1] += 12  # open voicing; the bass stays lowest
            notes = sorted(notes)
        return notes

    def write_chord_part(self, role, pattern, kind, chord, start, end, bar_start):
        low = {"keys": 52, "guitar": 47, "strings": 50, "pad": 48}[role]
        notes = self.voicing(chord, low, spread=(role in ("strings", "pad")) or pattern == "arp")
        span = end - start
        beat = self.beat_ticks
        if pattern in ("sustain",) or span < beat:
            for p in notes:
                self.add(role, start, end, p, self.velocity(kind, 80), bar_start)
        elif pattern == "half":
            step = max(beat, span // 2 // beat * beat) if span >= 2 * beat else span
            for t in range(start, end, step):
                for p in notes:
                    self.add(role, t, min(t + step, end), p, self.velocity(kind, 78), bar_start)
        elif pattern == "block":
            for t in range(start, end, beat):
                accent = 1.15 if t == start else 1.0
                for p in notes:
                    self.add(role, t, min(t + beat, end), p, self.velocity(kind, 82, accent),
                             bar_start)
        elif pattern == "arp":
            sequence = notes + notes[1:-1][::-1] if len(notes) > 2 else notes
            for i, t in enumerate(range(start, end, EIGHTH)):
                p = sequence[i % len(sequence)]
                self.add(role, t, min(t + EIGHTH, end), p, self.velocity(kind, 76), bar_start)
        elif pattern == "broken":
            self.add(role, start, start + beat, notes[0], self.velocity(kind, 85), bar_start)
            for t in range(start + beat, end, beat):
                for p in notes[1:]:
                    self.add(role, t, t + beat, p, self.velocity(kind, 74), bar_start)
        elif pattern == "offbeat":
            self.add(role, start, start + EIGHTH, notes[0], self.velocity(kind, 85), bar_start)
            for t in range(start + EIGHTH, end, beat):
                for p in notes:
                    self.add(role, t, min(t + EIGHTH, end), p, self.velocity(kind, 78), bar_start)
        elif pattern == "strum":
            ups = [0, 1, 1, 0, 1, 0]
            times = [t for i, t in enumerate(range(start, end, EIGHTH))
                     if i == 0 or ups[i % len(ups)] or self.meter == (6, 8)]
            for i, t in enumerate(times):
                down = (t - start) % self.beat_ticks == 0
                order = notes if down else notes[::-1]
                until = times[i + 1] if i + 1 < len(times) else end
                for k, p in enumerate(order):
                    # A strum spreads its notes, but a downstroke's first note is on the beat.
                    self.add(role, t + 8 * k, until, p,
                             self.velocity(kind, 80 if down else 68), bar_start)
        else:
            raise ValueError(pattern)

    def write_bass(self, pattern, kind, chord, start, end, bar_start):
        bass_pc = chord_bass_pc(chord)
        bass = 28 + (bass_pc - 28) % 12
        fifth = 28 + (chord["root"] + QUALITIES[chord["quality"]][2] - 28) % 12
        root = 28 + (chord["root"] - 28) % 12
        beat = self.beat_ticks
        if pattern == "roots" or end - start < beat:
            for t in range(start, end, beat):
                self.add("bass", t, min(t + beat, end), bass, self.velocity(kind, 92), bar_start)
        elif pattern == "root_fifth":
            for i, t in enumerate(range(start, end, beat)):
                p = bass if i % 2 == 0 else (fifth if fifth != bass else root + 12)
                self.add("bass", t, min(t + beat, end), p, self.velocity(kind, 90), bar_start)
        elif pattern == "eighths":
            for i, t in enumerate(range(start, end, EIGHTH)):
                p = bass if i % 4 != 3 else bass + 12
                self.add("bass", t, min(t + EIGHTH, end), p,
                         self.velocity(kind, 88, 1.1 if i % 2 == 0 else 0.9), bar_start)
        elif pattern == "syncopated":
            times = [start + o for o in (0, 3 * EIGHTH, 4 * EIGHTH, 6 * EIGHTH) if start + o < end]
            for i, t in enumerate(times):
                p = bass if t - start != 4 * EIGHTH else root
                until = times[i + 1] if i + 1 < len(times) else end
                self.add("bass", t, until, p, self.velocity(kind, 90), bar_start)
        else:
            raise ValueError(pattern)

    def write_drums(self, pattern, kind, bar_start, beats, bar_index, last_of_section, position):
        beat = self.beat_ticks
        kick, snare, hat, open_hat, crash, ride = 36, 38, 42, 46, 49, 51
        cymbal = ride if kind == "bridge" else hat

        def hit(t, note, base, accent=1.0):
            self.add("drums", t, t + EIGHTH // 2, note, self.velocity(kind, base, accent),
                     bar_start)

        if bar_index == 0 and position > 0:
            hit(bar_start, crash, 95)
        if self.meter == (6, 8):
            for i in range(beats * 3):
                hit(bar_start + i * EIGHTH, cymbal, 70, 1.2 if i % 3 == 0 else 0.85)
            hit(bar_start, kick, 100)
            hit(bar_start + beat, snare, 95)
            return
        backbeats = {2: [1], 3: [1, 2] if pattern == "busy" else [], 4: [1, 3], 5: [2, 4]}[beats]
        kicks = {2: [0], 3: [0], 4: [0, 2] if pattern != "half" else [0], 5: [0, 3]}[beats]
        if pattern == "half" and beats == 4:
            backbeats = [2]
        for b in range(beats):
            t = bar_start + b * beat
            if b in kicks:
                hit(t, kick, 100, 1.1 if b == 0 else 1.0)
            if b in backbeats:
                hit(t, snare, 96)
            if beats == 3 and not backbeats and b > 0:
                hit(t, 37, 80)  # side stick on the weak beats of a waltz
            hit(t, cymbal, 72, 1.15 if b == 0 else 1.0)
            if pattern != "half":
                hit(t + EIGHTH, cymbal if b != beats - 1 or kind != "chorus" else open_hat, 60)
            if pattern == "busy" and b == beats - 1:
                hit(t + EIGHTH, kick, 85)
        if last_of_section and beats >= 4:
            last = bar_start + (beats - 1) * beat
            for i, note in enumerate((50, 48, 45, 41)):
                hit(last + i * beat // 4, note, 90)

    def write_melody(self, material, kind, bar_start, bar_end, bar_index):
        """Same melody for every repeat of a section kind: seeded by the material."""
        rng = np.random.default_rng(material["melody_seed"] + bar_index)
        scale = [0, 2, 4, 5, 7, 9, 11] if self.plan["mode"] == "major" else [0, 2, 3, 5, 7, 8, 10]
        tonic = self.plan["tonic"]
        pool = [p for p in range(62, 84) if (p - tonic) % 12 in scale]
        t = bar_start
        pitch = pool[len(pool) // 2]
        rests_after = rng.random() < 0.3 and bar_index % 2 == 1
        while t < bar_end:
            length = int(rng.choice([EIGHTH, 2 * EIGHTH, 2 * EIGHTH, 3 * EIGHTH, 4 * EIGHTH]))
            length = min(length, bar_end - t)
            on_beat = (t - bar_start) % self.beat_ticks == 0
            if on_beat:
                _, _, chord = self.chord_at(t)
                tones = [p for p in pool if p % 12 in chord_pitch_classes(chord)]
                pitch = min(tones, key=lambda p: abs(p - pitch) + rng.random() * 4)
            else:
                index = pool.index(pitch) if pitch in pool else len(pool) // 2
                index = int(np.clip(index + rng.choice([-2, -1, 1, 2]), 0, len(pool) - 1))
                pitch = pool[index]
            if rests_after and t - bar_start >= (bar_end - bar_start) // 2:
                break
            self.add("lead", t, t + length, pitch, self.velocity(kind, 88), bar_start)
            t += length

    # ---- output ---------------------------------------------------------------------------
    def midi(self):
        """The song as a type-1 MIDI file: a conductor track, then one track per role."""
        plan = self.plan
        file = mido.MidiFile(type=1, ticks_per_beat=TICKS_PER_QUARTER)
        conductor = [(0, mido.MetaMessage("time_signature", numerator=self.meter[0],
                                          denominator=self.meter[1]))]
        previous_meter = plan["meter"]
        for start, _, meter in self.bars:
            if meter != previous_meter:
                n, d = (int(x) for x in meter.split("/"))
                conductor.append((start, mido.MetaMessage("time_signature", numerator=n,
                                                          denominator=d)))
                previous_meter = meter
        for tick, micros in self.tempo:
            conductor.append((tick, mido.MetaMessage("set_tempo", tempo=micros)))
        # The file lasts as long as the audio, release and reverb tail included.
        conductor.append((self.end_tick + self.tail_ticks, mido.MetaMessage("marker", text="end")))
        file.tracks.append(self.track(conductor))
        bend = int(round(8192 + plan["tuning_cents"] / 200.0 * 8192))
        for role in plan["roles"]:
            channel = CHANNELS[role]
            events = []
            if role != "drums":
                events.append((0, mido.Message("program_change", channel=channel,
                                               program=plan["programs"][role])))
                events.append((0, mido.Message("pitchwheel", channel=channel, pitch=bend - 8192)))
            events.append((0, mido.Message("control_change", channel=channel, control=7,
                                           value=plan["volumes"][role])))
            events.append((0, mido.Message("control_change", channel=channel, control=91,
                                           value=plan["reverb"])))
            events.append((0, mido.Message("control_change", channel=channel, control=93,
                                           value=0)))
            for start, end, pitch, velocity in self.notes[role]:
                events.append((start, mido.Message("note_on", channel=channel, note=pitch,
                                                   velocity=velocity)))
                events.append((end, mido.Message("note_off", channel=channel, note=pitch,
                                                 velocity=0)))
            file.tracks.append(self.track(events))
        return file

    @staticmethod
    def track(events):
        # Note-offs sort before note-ons at the same tick, so a repeated pitch retriggers.
        events = sorted(events, key=lambda e: (e[0], 0 if e[1].type == "note_off" else 1))
        track = mido.MidiTrack()
        now = 0
        for tick, message in events:
            track.append(message.copy(time=tick - now))
            now = tick
        track.append(mido.MetaMessage("end_of_track", time=0))
        return track

    def truth(self):
        beats = []
        for number, (start, count, meter) in enumerate(self.bars, start=1):
            for b in range(count):
                beats.append((self.seconds(start + b * self.beat_ticks), number, b + 1))
        end_of_music = self.seconds(self.end_tick)
        audio_seconds = self.seconds(self.end_tick + self.tail_ticks)
        chords = []
        first = self.seconds(self.chords[0][0])
        if first > 0:
            chords.append((0.0, first, "N"))
        for start, end, chord in self.chords:
            label = chord_label(chord["root"], chord["quality"], chord["bass"])
            a, b = self.seconds(start), self.seconds(end)
            if chords and chords[-1][2] == label and abs(chords[-1][1] - a) < 1e-9:
                chords[-1] = (chords[-1][0], b, label)
            else:
                chords.append((a, b, label))
        chords.append((end_of_music, audio_seconds, "N"))
        sections = []
        for i, (start, end, kind) in enumerate(self.sections):
            a = 0.0 if i == 0 else self.seconds(start)
            b = audio_seconds if i == len(self.sections) - 1 else self.seconds(end)
            sections.append((a, b, kind))
        times = [b[0] for b in beats]
        tempo_curve = [(times[i], 60.0 / (times[i + 1] - times[i])) for i in range(len(times) - 1)]
        return {
            "beats": beats, "chords": chords, "sections": sections, "tempo": tempo_curve,
            "bar_meters": [meter for _, _, meter in self.bars],
            "key": f"{NOTE_NAMES[self.plan['tonic']]} {self.plan['mode']}",
            "tuning_cents": self.plan["tuning_cents"], "duration": audio_seconds,
        }


# ---- rendering ------------------------------------------------------------------------------

BLOCK = 64  # the synthesiser starts voices only at the start of one of its blocks


class Synth:
    """fluidsynth's library driven note by note, so every event lands on a known sample.

    Its own MIDI file player keeps time in whole milliseconds and drifts at each tempo change;
    here each event is sent at the synthesiser block nearest its exact time instead, which
    keeps every onset within half a block (0.73 ms) of the ground truth."""

    def __init__(self):
        import ctypes
        self.ct = ctypes
        lib = ctypes.CDLL("libfluidsynth.so.3")
        lib.new_fluid_settings.restype = ctypes.c_void_p
        lib.new_fluid_synth.restype = ctypes.c_void_p
        lib.new_fluid_synth.argtypes = [ctypes.c_void_p]
        for name in ("fluid_settings_setint", "fluid_settings_setnum"):
            getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.c_char_p,
                                           ctypes.c_int if name.endswith("int") else ctypes.c_double]
        lib.fluid_synth_sfload.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        for name in ("fluid_synth_noteon", "fluid_synth_cc"):
            getattr(lib, name).argtypes = [ctypes.c_void_p] + [ctypes.c_int] * 3
        for name in ("fluid_synth_noteoff", "fluid_synth_pitch_bend", "fluid_synth_program_change"):
            getattr(lib, name).argtypes = [ctypes.c_void_p] + [ctypes.c_int] * 2
        lib.fluid_synth_write_float.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p,
                                                ctypes.c_int, ctypes.c_int, ctypes.c_void_p,
                                                ctypes.c_int, ctypes.c_int]
        lib.delete_fluid_synth.argtypes = [ctypes.c_void_p]
        lib.delete_fluid_settings.argtypes = [ctypes.c_void_p]
        self.lib = lib

    def render(self, song, roles, frames, reverb):
        lib = self.lib
        settings = lib.new_fluid_settings()
        lib.fluid_settings_setnum(settings, b"synth.sample-rate", float(SAMPLE_RATE))
        lib.fluid_settings_setint(settings, b"synth.reverb.active", 1 if reverb else 0)
        lib.fluid_settings_setint(settings, b"synth.chorus.active", 0)
        lib.fluid_settings_setint(settings, b"synth.polyphony", 512)
        lib.fluid_settings_setnum(settings, b"synth.gain", 0.4)
        synth = lib.new_fluid_synth(settings)
        try:
            if lib.fluid_synth_sfload(synth, SOUND_FONT.encode(), 1) < 0:
                raise RuntimeError("cannot load the sound font " + SOUND_FONT)
            out = np.zeros((frames + BLOCK, 2), dtype=np.float32)
            position = 0
            for sample, kind, args in self.events(song, roles):
                target = min(sample, frames) // BLOCK * BLOCK
                if target > position:
                    self.write(synth, out, position, target - position)
                    position = target
                getattr(lib, "fluid_synth_" + kind)(synth, *args)
            end = (frames + BLOCK - 1) // BLOCK * BLOCK
            if end > position:
                self.write(synth, out, position, end - position)
            return out[:frames].astype(np.float64)
        finally:
            lib.delete_fluid_synth(synth)
            lib.delete_fluid_settings(settings)

    def write(self, synth, out, position, count):
        pointer = out[position:].ctypes.data_as(self.ct.c_void_p)
        self.lib.fluid_synth_write_float(synth, count, pointer, 0, 2, pointer, 1, 2)

    @staticmethod
    def events(song, roles):
        plan = song.plan
        bend = int(round(8192 + plan["tuning_cents"] / 200.0 * 8192))
        events = []
        for role in roles:
            if role not in plan["roles"]:
                continue
            channel = CHANNELS[role]
            if role != "drums":
                events.append((0, 0, "program_change", (channel, plan["programs"][role])))
                events.append((0, 0, "pitch_bend", (channel, bend)))
            for control, value in ((7, plan["volumes"][role]), (91, plan["reverb"]), (93, 0)):
                events.append((0, 0, "cc", (channel, control, value)))
            for start, end, pitch, velocity in song.notes[role]:
                events.append((song.sample(end), 1, "noteoff", (channel, pitch)))
                events.append((song.sample(start), 2, "noteon", (channel, pitch, velocity)))
        # Rounded to the nearest block: a note-off before a note-on in the same block.
        events = [((s + BLOCK // 2) // BLOCK * BLOCK, order, kind, args)
                  for s, order, kind, args in events]
        events.sort(key=lambda e: (e[0], e[1]))
        return [(s, kind, args) for s, _, kind, args in events]


def write_wav(path, samples):
    pcm = np.clip(np.round(samples * 32767.0), -32768, 32767).astype("<i2")
    partial = path + ".part"
    with wave.open(partial, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(SAMPLE_RATE)
        w.writeframes(pcm.tobytes())
    os.replace(partial, path)


def read_wav(path):
    with wave.open(path, "rb") as w:
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
        return data.reshape(-1, w.getnchannels()).astype(np.float64) / 32768.0, w.getframerate()


def noise(rng, frames, level):
    """Pink-ish noise: white noise through a gentle one-pole low-pass, scaled to level RMS."""
    white = rng.normal(0, 1, (frames, 2))
    spectrum = np.fft.rfft(white, axis=0)
    freqs = np.fft.rfftfreq(frames, 1.0 / SAMPLE_RATE)
    spectrum /= np.sqrt(np.maximum(freqs, 20.0))[:, None]
    pink = np.fft.irfft(spectrum, n=frames, axis=0)
    return pink / np.sqrt(np.mean(pink ** 2)) * level


def write_text(path, lines):
    partial = path + ".part"
    with open(partial, "w") as f:
        f.writelines(line + "\n" for line in lines)
    os.replace(partial, path)


def write_song(seed, folder, stems=False, min_seconds=60.0, max_seconds=180.0):
    """Plans, renders and writes one song and its ground truth into folder."""
    plan = Planner(seed, min_seconds, max_seconds).plan()
    song = Song(plan)
    truth = song.truth()
    os.makedirs(folder, exist_ok=True)
    frames = int(np.ceil(truth["duration"] * SAMPLE_RATE))
    song.midi().save(os.path.join(folder, "song.mid"))

    parts = {}
    synth = Synth()
    if stems:
        for stem, roles in STEMS.items():
            parts[stem] = synth.render(song, roles, frames, plan["reverb"])
        mix = sum(parts.values())
    else:
        mix = synth.render(song, list(CHANNELS), frames, plan["reverb"])
    rng = np.random.default_rng(seed + 104729)
    if plan["noise_snr_db"] is not None:
        level = np.sqrt(np.mean(mix ** 2)) / 10 ** (plan["noise_snr_db"] / 20)
        hiss = noise(rng, frames, level)
        mix = mix + hiss
        if stems:
            parts["other"] = parts["other"] + hiss
    peak = np.max(np.abs(mix)) or 1.0
    gain = 10 ** (rng.uniform(-6, -1) / 20) / peak
    write_wav(os.path.join(folder, "mix.wav"), mix * gain)
    if stems:
        os.makedirs(os.path.join(folder, "stems"), exist_ok=True)
        for stem, samples in parts.items():
            write_wav(os.path.join(folder, "stems", stem + ".wav"), samples * gain)

    write_text(os.path.join(folder, "beats.txt"),
               [f"{t:.6f}\t{bar}\t{beat}" for t, bar, beat in truth["beats"]])
    write_text(os.path.join(folder, "downbeats.txt"),
               [f"{t:.6f}" for t, _, beat in truth["beats"] if beat == 1])
    write_text(os.path.join(folder, "tempo.txt"),
               [f"{t:.6f}\t{bpm:.4f}" for t, bpm in truth["tempo"]])
    write_text(os.path.join(folder, "meters.txt"),
               [f"{i}\t{m}" for i, m in enumerate(truth["bar_meters"], start=1)])
    write_text(os.path.join(folder, "chords.lab"),
               [f"{a:.6f}\t{b:.6f}\t{label}" for a, b, label in truth["chords"]])
    write_text(os.path.join(folder, "sections.lab"),
               [f"{a:.6f}\t{b:.6f}\t{label}" for a, b, label in truth["sections"]])
    write_text(os.path.join(folder, "key.txt"), [truth["key"]])
    write_text(os.path.join(folder, "tuning.txt"), [f"{truth['tuning_cents']:.2f}"])
    info = {k: v for k, v in plan.items() if k != "sections"}
    info.update({"duration": truth["duration"], "key": truth["key"], "stems": stems,
                 "bars": len(song.bars), "section_material": plan["sections"]})
    write_text(os.path.join(folder, "song.json"), [json.dumps(info, indent=1)])
    return folder


def generator_version():
    """Changes whenever this file changes, so cached songs never outlive their generator."""
    with open(__file__, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()[:10]


def cache_base():
    """Where the kit keeps its rendered songs: QUAVERO_EVAL_CACHE, else the user's cache."""
    return os.environ.get("QUAVERO_EVAL_CACHE") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "quavero", "eval")


def cache_root():
    return os.path.join(cache_base(), generator_version())


def render_cached(root, write, seed, stems, min_seconds, max_seconds):
    """The folder of a song below root, rendered by write on first use. A finished song has its
    song.json last."""
    name = f"{seed}" + ("-stems" if stems else "") + f"-{min_seconds:g}-{max_seconds:g}"
    folder = os.path.join(root, name)
    if os.path.exists(os.path.join(folder, "song.json")):
        return folder
    partial = folder + ".part"
    shutil.rmtree(partial, ignore_errors=True)
    write(seed, partial, stems, min_seconds, max_seconds)
    shutil.rmtree(folder, ignore_errors=True)
    os.replace(partial, folder)
    return folder


def cached_song(seed, stems=False, min_seconds=60.0, max_seconds=180.0):
    """The folder of a song, rendered on first use."""
    return render_cached(cache_root(), write_song, seed, stems, min_seconds, max_seconds)
