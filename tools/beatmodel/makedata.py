#!/usr/bin/python3
"""Training data for the beat model: augmented songs of the kit's train and validation splits.

Each seed is planned by the kit's generator, then varied before rendering (tempo, key, tuning,
instruments, drums left out, rubato, loose timing), so tempo and pitch changes come from
re-rendering with exact beats rather than from stretching audio. The rendered mix is then
varied as a recording would be (gain, EQ tilt, reverb, noise, band limits) and turned into the
project's own beat features by the kit's runner, so training features equal run-time features.

Per song it writes NAME.f32 (float32, T x 81) and NAME.beats (time, bar, beat in bar).
"""

import argparse
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor

import numpy as np

KIT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "eval")
sys.path.insert(0, KIT)
import live  # noqa: E402
import realistic  # noqa: E402
import songgen  # noqa: E402
from generate import seed_list  # noqa: E402

SR = songgen.SAMPLE_RATE

# Wider instrument choices than the test songs use, so the model learns beats, not timbres.
WIDE_PROGRAMS = {
    "keys": list(range(0, 8)) + [16, 17, 18, 19, 21, 46],
    "guitar": list(range(24, 32)) + [104, 105, 107],
    "strings": list(range(40, 52)),
    "pad": list(range(88, 96)) + [52, 53],
    "bass": list(range(32, 40)) + [43],
    "lead": list(range(52, 88)) + [11, 12, 13, 22, 64, 65, 66, 67],
}


class VariedSong(songgen.Song):
    """The kit's song with rubato in its tempo map and loose note timing."""

    def __init__(self, plan, rubato, looseness, seed):
        self.rubato = rubato
        self.looseness = looseness
        self.jitter = np.random.default_rng(seed + 31337)
        super().__init__(plan)

    def make_tempo_map(self):
        super().make_tempo_map()
        if not self.rubato:
            return
        # A slow random walk of the tempo, one step a beat, around the planned map.
        ticks, micros, _ = self.tick_times_of(self.tempo)
        walk = 0.0
        tempo = []
        for tick in range(0, self.end_tick + self.tail_ticks, self.beat_ticks):
            walk = 0.85 * walk + self.jitter.normal(0, self.rubato)
            base = micros[int(np.searchsorted(ticks, tick, side="right") - 1)]
            tempo.append((tick, int(round(base * float(np.exp(np.clip(walk, -0.12, 0.12)))))))
        self.tempo = tempo

    @staticmethod
    def tick_times_of(tempo):
        ticks = np.array([t for t, _ in tempo], dtype=np.int64)
        micros = np.array([m for _, m in tempo], dtype=np.float64)
        return ticks, micros, None

    def add(self, role, start, end, pitch, velocity, bar_start):
        if self.looseness:
            shift = int(round(self.jitter.normal(0, self.looseness)))
            start, end = max(0, start + shift), max(0, end + shift)
            velocity = velocity * float(np.exp(self.jitter.normal(0, 0.12)))
        super().add(role, start, end, pitch, velocity, bar_start)


class VariedRealisticSong(VariedSong, realistic.RealisticSong):
    """A realistic song (style, drumming, riffs) with rubato and loose playing."""


def varied_plan(seed, rng, min_seconds, max_seconds):
    plan = songgen.Planner(seed, min_seconds, max_seconds).plan()
    plan["bpm"] = round(plan["bpm"] * float(np.exp(rng.uniform(np.log(0.9), np.log(1.1)))), 3)
    # Another key: the tonic and every planned chord move together, so the lead stays in harmony.
    shift = int(rng.integers(-4, 5))
    plan["tonic"] = (plan["tonic"] + shift) % 12
    for material in plan["sections"].values():
        for chord in material["chords"]:
            chord["root"] = (chord["root"] + shift) % 12
    plan["tuning_cents"] = round(float(rng.uniform(-50, 50)), 2)
    plan["programs"] = {role: int(rng.choice(WIDE_PROGRAMS[role])) for role in plan["programs"]}
    plan["reverb"] = int(rng.integers(0, 110)) if rng.random() < 0.5 else 0
    plan["volumes"] = {role: int(np.clip(volume + rng.integers(-35, 36), 30, 127))
                       for role, volume in plan["volumes"].items()}
    if rng.random() < 0.25:
        plan["swing"] = round(float(rng.uniform(0.55, 0.7)), 3)
    # Songs without drums are the hard case; give them a larger share than the generator does.
    if "drums" in plan["roles"] and rng.random() < 0.4:
        plan["roles"].remove("drums")
        for material in plan["sections"].values():
            material["roles"] = [r for r in material["roles"] if r != "drums"]
    plan["noise_snr_db"] = None  # noise is added below, at a wider range
    return plan


def varied_realistic_plan(seed, rng, min_seconds, max_seconds,
                          planner=realistic.RealisticPlanner):
    """A realistic (or live) plan at another tempo, key and tuning; its sound choices stay as
    planned."""
    plan = planner(seed, min_seconds, max_seconds).plan()
    plan["bpm"] = round(plan["bpm"] * float(np.exp(rng.uniform(np.log(0.9), np.log(1.1)))), 3)
    shift = int(rng.integers(-4, 5))
    plan["tonic"] = (plan["tonic"] + shift) % 12
    for material in plan["sections"].values():
        for chord in material["chords"]:
            chord["root"] = (chord["root"] + shift) % 12
    plan["tuning_cents"] = round(float(rng.uniform(-50, 50)), 2)
    return plan


def tilt(mix, rng):
    """EQ tilt around 1 kHz (dB per octave), high-pass and sometimes a band limit."""
    spectrum = np.fft.rfft(mix, axis=0)
    freqs = np.maximum(np.fft.rfftfreq(len(mix), 1.0 / SR), 1.0)
    octaves = np.log2(freqs / 1000.0)
    gain_db = rng.uniform(-3.0, 3.0) * octaves
    if rng.random() < 0.3:
        gain_db += np.where(freqs > rng.uniform(2500, 8000), -24.0, 0.0)
    if rng.random() < 0.2:
        gain_db += np.where(freqs < rng.uniform(80, 250), -24.0, 0.0)
    gain = 10 ** (np.clip(gain_db, -30, 12) / 20)
    return np.fft.irfft(spectrum * gain[:, None], n=len(mix), axis=0)


def reverb(mix, rng):
    """A room: exponentially decaying noise as impulse response, mixed in by FFT convolution."""
    rt60 = rng.uniform(0.3, 2.5)
    length = int(rt60 * SR)
    t = np.arange(length) / SR
    ir = rng.normal(0, 1, (length, 2)) * np.exp(-6.9 * t / rt60)[:, None]
    ir /= np.sqrt(np.sum(ir ** 2, axis=0))
    n = len(mix) + length
    size = 1 << int(np.ceil(np.log2(n)))
    wet = np.fft.irfft(np.fft.rfft(mix, size, axis=0) * np.fft.rfft(ir, size, axis=0), size,
                       axis=0)[:len(mix)]
    amount = rng.uniform(0.1, 0.6)
    return (1 - amount) * mix + amount * wet


def compress(mix, rng):
    """A crude broadband compressor, as mastered recordings often have."""
    envelope = np.abs(mix).max(axis=1)
    window = int(0.05 * SR)
    smooth = np.convolve(envelope, np.ones(window) / window, mode="same") + 1e-6
    threshold = np.quantile(smooth, rng.uniform(0.4, 0.8))
    ratio = rng.uniform(2, 6)
    gain = np.where(smooth > threshold, (smooth / threshold) ** (1 / ratio - 1), 1.0)
    return mix * gain[:, None]


def render_plain_or_varied(seed, rng, min_seconds, max_seconds, plain):
    """The kit's plain render, or a varied one treated as a recording would be."""
    if plain:
        plan = songgen.Planner(seed, min_seconds, max_seconds).plan()
        song = songgen.Song(plan)
    else:
        plan = varied_plan(seed, rng, min_seconds, max_seconds)
        rubato = float(rng.uniform(0.005, 0.02)) if rng.random() < 0.35 else 0.0
        looseness = float(rng.uniform(3, 12)) if rng.random() < 0.5 else 0.0
        song = VariedSong(plan, rubato, looseness, seed)
    truth = song.truth()
    frames = int(np.ceil(truth["duration"] * SR))
    mix = songgen.Synth().render(song, list(songgen.CHANNELS), frames, plan["reverb"])
    if plain:
        if plan["noise_snr_db"] is not None:
            level = np.sqrt(np.mean(mix ** 2)) / 10 ** (plan["noise_snr_db"] / 20)
            mix = mix + songgen.noise(np.random.default_rng(seed + 104729), frames, level)
    else:
        if rng.random() < 0.7:
            mix = tilt(mix, rng)
        if rng.random() < 0.35:
            mix = reverb(mix, rng)
        if rng.random() < 0.3:
            mix = compress(mix, rng)
        if rng.random() < 0.4:
            snr = rng.uniform(8, 40)
            level = np.sqrt(np.mean(mix ** 2)) / 10 ** (snr / 20)
            hiss = songgen.noise(rng, frames, level)
            if rng.random() < 0.3:
                hiss = rng.normal(0, level, (frames, 2))
            mix = mix + hiss
    return mix, truth


def render(seed, out_dir, runner, min_seconds, max_seconds, plain, real=False, played=False):
    name = str(seed)
    if os.path.exists(os.path.join(out_dir, name + ".beats")):
        return name
    rng = np.random.default_rng(seed * 7 + 99991)
    if played:
        # Live renders bring their own timing, sound, mix and mastering; varied like the
        # realistic ones in tempo, key and tuning.
        if plain:
            plan = live.LivePlanner(seed, min_seconds, max_seconds).plan()
        else:
            plan = varied_realistic_plan(seed, rng, min_seconds, max_seconds, live.LivePlanner)
        song = live.LiveSong(plan)
        truth = song.truth()
        frames = int(np.ceil(truth["duration"] * SR))
        mix, _ = live.render(song, frames)
    elif real:
        # Realistic renders bring their own sound, mix and mastering; only the level varies.
        if plain:
            plan = realistic.RealisticPlanner(seed, min_seconds, max_seconds).plan()
            song = realistic.RealisticSong(plan)
        else:
            plan = varied_realistic_plan(seed, rng, min_seconds, max_seconds)
            rubato = float(rng.uniform(0.005, 0.015)) if rng.random() < 0.2 else 0.0
            looseness = float(rng.uniform(2, 8)) if rng.random() < 0.5 else 0.0
            song = VariedRealisticSong(plan, rubato, looseness, seed)
        truth = song.truth()
        frames = int(np.ceil(truth["duration"] * SR))
        mix, _ = realistic.render(song, frames)
    else:
        mix, truth = render_plain_or_varied(seed, rng, min_seconds, max_seconds, plain)
    peak = np.max(np.abs(mix)) or 1.0
    mix = mix * (10 ** (rng.uniform(-24, -0.5) / 20) / peak)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "mix.wav")
        songgen.write_wav(wav, mix)
        part = os.path.join(out_dir, name + ".f32.part")
        subprocess.run([runner, "features", wav, part], check=True, stdout=subprocess.DEVNULL)
        os.replace(part, os.path.join(out_dir, name + ".f32"))
    songgen.write_text(os.path.join(out_dir, name + ".beats"),
                       [f"{t:.6f}\t{bar}\t{beat}" for t, bar, beat in truth["beats"]])
    return name


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seeds", type=seed_list, required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--runner", required=True, help="path of quavero_eval_runner")
    parser.add_argument("--plain", action="store_true", help="the kit's songs as they are")
    parser.add_argument("--realistic", action="store_true",
                        help="the kit's realistic renders (with --plain: as the kit makes them)")
    parser.add_argument("--live", action="store_true",
                        help="the kit's live renders (with --plain: as the kit makes them)")
    parser.add_argument("--min-seconds", type=float, default=60.0)
    parser.add_argument("--max-seconds", type=float, default=180.0)
    parser.add_argument("-j", "--jobs", type=int, default=4)
    args = parser.parse_args()
    if any(songgen.split_of(s) == "test" for s in args.seeds):
        parser.error("seeds of the test split (1-999) are not for training or tuning")
    os.makedirs(args.out, exist_ok=True)
    with ProcessPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(render, s, args.out, args.runner, args.min_seconds,
                               args.max_seconds, args.plain, args.realistic, args.live)
                   for s in args.seeds]
        for done, future in enumerate(futures, start=1):
            future.result()
            if done % 20 == 0 or done == len(futures):
                print(f"data: {done}/{len(futures)} songs", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
