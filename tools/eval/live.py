"""Live renders: the realistic renders made as hard as records played by people are.

The realistic renders (realistic.py) sound like records but are played by a machine: every
part on the grid, steady tempo, drums audible, masters of moderate loudness. A model that hears
only them keeps its figures there and still fails on real recordings. Here the same song of
a seed (its style, parts and sound choices are the realistic one's) is played and produced
the way real records are:

- the band wanders together: the tempo drifts beat by beat and trends across the song (bands
  speed up), and a sparse intro is played freely;
- each player sits on their own side of the beat (bass and pads behind it, a singer anywhere
  within tens of milliseconds) and wanders from bar to bar, so the parts are not together;
- the tempo extremes that real songs have: fast metal, punk and rock at 165-215 BPM, often
  with half-time drums, and slow songs at 55-78 BPM with sixteenth hi-hats;
- intros without drums or bass, breakdowns without drums, drums buried in the mix or absent;
- louder, flatter masters: a second, harder limiter and soft clipping.

The ground truth is the beat of the band's tempo map, as annotators mark the band's beat
rather than any one player's: the players' own offsets move notes, not beats. Everything after
the notes changes levels only, as in the realistic renders, so the truth stays exact.
"""

import hashlib
import os

import numpy as np

import realistic
import songgen
from songgen import EIGHTH, SAMPLE_RATE, TICKS_PER_QUARTER

KICKS, SNARES = (35, 36), (37, 38, 39, 40)
HARMONY = ("keys", "guitar", "strings", "pad")


def live_version():
    """Changes whenever this file or a renderer it builds on changes."""
    digest = hashlib.sha1()
    for path in (__file__, realistic.__file__, songgen.__file__):
        with open(path, "rb") as f:
            digest.update(f.read())
    return digest.hexdigest()[:10]


class LivePlanner(realistic.RealisticPlanner):
    """The realistic plan of the seed, then the choices of a band playing it."""

    def plan(self):
        song = super().plan()
        r = self.rng
        style = song["style"]
        meter = tuple(int(x) for x in song["meter"].split("/"))
        low, high = songgen.TEMPO_RANGE[meter]
        feels = {kind: m.get("feel", "rock") for kind, m in song["sections"].items()}
        # Tempo extremes, where real songs get read at another metrical level.
        if style in ("metal", "punk") or (style == "rock" and self.chance(0.5)):
            if self.chance(0.65):
                song["bpm"] = round(float(np.exp(r.uniform(np.log(max(low, 165)),
                                                           np.log(min(high, 215))))), 3)
                for kind in feels:
                    if kind in ("intro", "verse", "bridge") and self.chance(0.5):
                        feels[kind] = "half"
        elif style in ("ballad", "sixeight", "orchestral", "pop", "waltz") and self.chance(0.45):
            song["bpm"] = round(float(np.exp(r.uniform(np.log(low), np.log(min(high, 78))))), 3)
            if meter == (4, 4):
                for kind in feels:
                    if self.chance(0.5):
                        feels[kind] = "sixteenths"
        elif style == "pop" and self.chance(0.5):
            for kind in feels:
                if self.chance(0.4):
                    feels[kind] = "sixteenths"
        for kind, feel in feels.items():
            song["sections"][kind]["feel"] = feel
        for material in song["sections"].values():   # fit the length again at the new tempo
            material["bars"] = max(4, material["bars"])
        self.fit_length(song, meter, song["bpm"])

        choices = song["render"]
        has_drums = "drums" in song["roles"]
        if has_drums and self.chance(0.15):
            self.drop_role(song, "drums", song["sections"])
            has_drums = False
        if has_drums and self.chance(0.45):
            choices["drum_db"] = round(float(r.uniform(-20, -8)), 1)    # buried
        harmony = [role for role in song["roles"] if role in HARMONY]
        if "intro" in song["sections"] and self.chance(0.55):
            # A sparse intro: one or two chord parts, sometimes the lead, nothing else.
            kept = [str(x) for x in r.permutation(harmony)[:int(r.integers(1, 3))]]
            if "lead" in song["roles"] and self.chance(0.3):
                kept.append("lead")
            song["sections"]["intro"]["roles"] = kept
            song["free_intro"] = True
        if has_drums and "bridge" in song["sections"] and self.chance(0.35):
            song["sections"]["bridge"]["roles"] = [
                role for role in song["sections"]["bridge"]["roles"] if role != "drums"]
        if song.get("distorted") and "guitar" in choices["part_db"]:
            choices["part_db"]["guitar"] = round(choices["part_db"]["guitar"]
                                                 + float(r.uniform(0, 6)), 1)

        # The band's timing: the tempo's drift and trend, each player's side of the beat.
        tight = 0.35 if self.chance(0.2) else 1.0
        song["drift"] = round(float(r.uniform(0.002, 0.01)) * tight, 5)
        song["trend"] = round(float(r.uniform(-0.03, 0.06)) * tight, 4)
        ranges = {   # bias from/to, spread, bar-to-bar wander (ms)
            "drums": ((-6, 6), (2, 7), (0, 6)), "bass": ((-5, 20), (3, 12), (0, 10)),
            "keys": ((-10, 15), (4, 14), (0, 12)), "guitar": ((-12, 15), (4, 14), (0, 12)),
            "strings": ((5, 50), (8, 25), (0, 15)), "pad": ((5, 50), (8, 25), (0, 15)),
            "lead": ((-20, 40), (12, 40), (0, 25)),
        }
        song["timing"] = {
            role: {"bias_ms": round(float(r.uniform(*b)) * tight, 1),
                   "spread_ms": round(float(r.uniform(*s)) * tight, 1),
                   "wander_ms": round(float(r.uniform(*w)) * tight, 1)}
            for role, (b, s, w) in ranges.items() if role in song["roles"]}
        if has_drums:   # the kick and the snare each a little off the hi-hat
            song["timing"]["drums"]["kick_ms"] = round(float(r.uniform(-4, 4)) * tight, 1)
            song["timing"]["drums"]["snare_ms"] = round(float(r.uniform(-3, 8)) * tight, 1)
        if self.chance(0.65):
            choices["loud"] = {"ratio": round(float(r.uniform(4, 12)), 2),
                               "quantile": round(float(r.uniform(0.2, 0.5)), 2),
                               "limit_db": round(float(r.uniform(4, 12)), 1),
                               "clip_db": round(float(r.uniform(0, 8)), 1)}
        else:
            choices["loud"] = None
        return song

    @staticmethod
    def drop_role(song, role, sections):
        song["roles"].remove(role)
        for material in sections.values():
            material["roles"] = [r for r in material["roles"] if r != role]


class LiveSong(realistic.RealisticSong):
    """A realistic song played by people: drifting tempo, every part off the grid its own way."""

    def __init__(self, plan):
        self.timing_rng = np.random.default_rng(plan["seed"] + 60013)
        self.wander = {}   # role -> (bar start, current offset in ms)
        # Milliseconds to ticks at the planned tempo: offsets are small, the drift does not matter.
        beat_ticks = 720 if plan["meter"] == "6/8" else TICKS_PER_QUARTER
        self.ticks_per_ms = beat_ticks * plan["bpm"] / 60000.0
        super().__init__(plan)

    def offset_ms(self, role, pitch, bar_start):
        timing = self.plan.get("timing", {}).get(role)
        if not timing:
            return 0.0
        last, value = self.wander.get(role, (None, 0.0))
        if last != bar_start:
            value = 0.8 * value + self.timing_rng.normal(0, timing["wander_ms"] * 0.6)
            self.wander[role] = (bar_start, value)
        ms = timing["bias_ms"] + value + self.timing_rng.normal(0, timing["spread_ms"])
        if role == "drums":
            ms = timing["bias_ms"] + value * 0.5 + self.timing_rng.normal(0, timing["spread_ms"])
            if pitch in KICKS:
                ms += timing.get("kick_ms", 0.0)
            elif pitch in SNARES:
                ms += timing.get("snare_ms", 0.0)
        return ms

    def add(self, role, start, end, pitch, velocity, bar_start):
        shift = int(round(self.offset_ms(role, pitch, bar_start) * self.ticks_per_ms))
        shift = max(shift, -start)
        # The bar moves with the note, so swing still finds its off-beats.
        super().add(role, start + shift, end + shift, pitch, velocity, bar_start + shift)

    def make_tempo_map(self):
        super().make_tempo_map()
        drift, trend = self.plan.get("drift", 0.0), self.plan.get("trend", 0.0)
        if not drift and not trend:
            return
        base = sorted(self.tempo)
        ticks = np.array([t for t, _ in base], dtype=np.int64)
        micros = np.array([m for _, m in base], dtype=np.float64)
        intro_end = self.sections[0][1] if self.plan.get("free_intro") and \
            self.sections[0][2] == "intro" else -1
        first, last = self.lead_in, max(self.lead_in + 1, self.end_tick)
        walk = 0.0
        tempo = [(0, int(micros[0]))]
        for tick in range(first, self.end_tick + self.tail_ticks, self.beat_ticks):
            # A free intro wanders three times as far as the band in time.
            walk = 0.9 * walk + self.timing_rng.normal(0, drift * (3 if tick < intro_end else 1))
            fraction = min(1.0, max(0.0, (tick - first) / (last - first)))
            factor = float(np.exp(np.clip(walk, -0.15, 0.15))) / (1 + trend * fraction)
            m = micros[int(np.searchsorted(ticks, tick, side="right") - 1)]
            tempo.append((tick, int(round(m * factor))))
        self.tempo = sorted(dict(tempo).items())

    def drum_beat(self, feel, t, b, beats, hit, cymbal, kind):
        if feel != "sixteenths":
            return super().drum_beat(feel, t, b, beats, hit, cymbal, kind)
        # A slow groove with the hi-hat on every sixteenth: easily heard at double tempo.
        super().drum_beat("rock", t, b, beats, hit, cymbal, kind)
        sixteenth = EIGHTH // 2
        hit(t + sixteenth, cymbal, 50)
        hit(t + 3 * sixteenth, cymbal, 50)


def loud_master(mix, stems, loud):
    """A harder limiter and soft clipping after the realistic master. The clipping's distortion
    goes to the "other" stem, so the stems still add up to the mix."""
    gain = realistic.master_gain(mix, loud["ratio"], loud["quantile"], loud["limit_db"])[:, None]
    squashed = mix * gain
    drive = 10 ** (loud["clip_db"] / 20) / (np.max(np.abs(squashed)) or 1.0)
    clipped = np.tanh(squashed * drive)
    scale = 10 ** (-0.3 / 20) / (np.max(np.abs(clipped)) or 1.0)
    stems = {k: v * gain * drive * scale for k, v in stems.items()}
    out = clipped * scale
    stems["other"] = stems["other"] + (out - sum(stems.values()))
    return out, stems


def render(song, frames):
    """The mix and its four stems, which add up to it."""
    mix, stems = realistic.render(song, frames)
    loud = song.plan["render"].get("loud")
    if loud:
        mix, stems = loud_master(mix, stems, loud)
    return mix, stems


def write_song(seed, folder, stems=False, min_seconds=60.0, max_seconds=180.0):
    """Plans, renders and writes one live song and its ground truth into folder."""
    song = LiveSong(LivePlanner(seed, min_seconds, max_seconds).plan())
    return realistic.write_rendered(folder, song, render, stems)


def cache_root():
    return os.path.join(songgen.cache_base(), "live-" + live_version())


def cached_song(seed, stems=False, min_seconds=60.0, max_seconds=180.0):
    """The folder of a live song, rendered on first use."""
    return songgen.render_cached(cache_root(), write_song, seed, stems, min_seconds, max_seconds)
