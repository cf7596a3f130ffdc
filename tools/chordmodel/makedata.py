#!/usr/bin/python3
"""Training data for the chord models: the project's own frame chroma with chord labels.

Three sources, each a list of items written to one folder:
- kit songs of the train split, plain renders (as the kit makes them);
- kit songs of the train split, realistic renders (sound fonts, recorded drum kits, amps, mastering);
- chord clips (chordgen.py): every quality on all roots in many voicings and instruments.

Per item it writes NAME.chroma.f32 (float32, T x 60: 5 pitch bands of 12 pitch classes, lowest
band first, at 11025 / 1024 frames per second), computed by the kit's runner exactly as the chord
analysis computes it (its own tuning estimate, the built-in parameter record), and NAME.chords
(start, end, root pitch class, quality of the chord models, one chord a line; no-chord stretches
and chords the models do not know are left out).
"""

import argparse
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "eval"))
import chordgen  # noqa: E402
import realistic  # noqa: E402
import songgen  # noqa: E402
from generate import seed_list  # noqa: E402

# The kit's labels as qualities of the chord models. An inverted seventh chord whose bass is its
# seventh sounds as the triad over that bass ("maj/b7", "maj/7", "min/b7"); other inverted
# sevenths and sixths keep their root-position quality; a minor sixth is heard as its minor triad.
KIT_QUALITIES = {
    ("maj", None): "maj", ("maj", "3"): "maj/3", ("maj", "5"): "maj/5",
    ("min", None): "min", ("min", "b3"): "min/b3", ("min", "5"): "min/5",
    ("7", None): "7", ("7", "3"): "7", ("7", "b7"): "maj/b7",
    ("maj7", None): "maj7", ("maj7", "3"): "maj7", ("maj7", "7"): "maj/7",
    ("min7", None): "min7", ("min7", "b3"): "min7", ("min7", "b7"): "min/b7",
    ("dim", None): "dim", ("aug", None): "aug", ("sus2", None): "sus2", ("sus4", None): "sus4",
    ("min6", None): "min", ("maj6", None): "maj6", ("maj6", "3"): "maj6",
}


# Realistic renders are short songs: more songs, sound fonts and kits for the same time.
REALISTIC_SECONDS = (30.0, 60.0)


def kit_chords(lab_path):
    chords = []
    with open(lab_path) as f:
        for line in f:
            start, end, label = line.split()
            if label == "N":
                continue
            root, rest = label.split(":")
            quality, _, bass = rest.partition("/")
            mapped = KIT_QUALITIES.get((quality, bass or None))
            if mapped is not None:
                chords.append((float(start), float(end), songgen.NOTE_NAMES.index(root), mapped))
    return chords


def chroma_of(mix, runner, out_path):
    with tempfile.TemporaryDirectory(prefix="chordmodel-") as tmp:
        wav = os.path.join(tmp, "mix.wav")
        songgen.write_wav(wav, mix)
        part = out_path + ".part"
        subprocess.run([runner, "chroma", wav, part], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.replace(part, out_path)


def write_item(out_dir, name, mix, chords, runner):
    chroma_of(mix, runner, os.path.join(out_dir, name + ".chroma.f32"))
    songgen.write_text(os.path.join(out_dir, name + ".chords"),
                       [f"{s:.6f}\t{e:.6f}\t{r}\t{q}" for s, e, r, q in chords])


def kit_mix(seed, tuning_cents=None):
    """A kit song's plain render as the kit makes it (optionally at another tuning), and its truth."""
    plan = songgen.Planner(seed).plan()
    if tuning_cents is not None:
        plan["tuning_cents"] = tuning_cents
    song = songgen.Song(plan)
    truth = song.truth()
    frames = int(np.ceil(truth["duration"] * songgen.SAMPLE_RATE))
    mix = songgen.Synth().render(song, list(songgen.CHANNELS), frames, plan["reverb"])
    if plan["noise_snr_db"] is not None:
        level = np.sqrt(np.mean(mix ** 2)) / 10 ** (plan["noise_snr_db"] / 20)
        mix = mix + songgen.noise(np.random.default_rng(seed + 104729), frames, level)
    return mix, truth


def kit_song(seed, out_dir, runner):
    name = f"kit-plain-{seed}"
    if os.path.exists(os.path.join(out_dir, name + ".chords")):
        return name
    mix, truth = kit_mix(seed)
    with tempfile.TemporaryDirectory(prefix="chordmodel-") as tmp:
        lab = os.path.join(tmp, "chords.lab")
        songgen.write_text(lab, [f"{s:.6f}\t{e:.6f}\t{label}" for s, e, label in truth["chords"]])
        chords = kit_chords(lab)
    write_item(out_dir, name, mix, chords, runner)
    return name


def realistic_folder(seed):
    """A realistic render of the kit (30 to 60 s), taken from the kit's cache when there is one
    (a render made with stems has the same mix), else rendered into it."""
    for stems in (False, True):
        folder = os.path.join(realistic.cache_root(), f"{seed}{'-stems' if stems else ''}-"
                              f"{REALISTIC_SECONDS[0]:g}-{REALISTIC_SECONDS[1]:g}")
        if os.path.exists(os.path.join(folder, "song.json")):
            return folder
    return realistic.cached_song(seed, False, *REALISTIC_SECONDS)


def realistic_song(seed, out_dir, runner):
    name = f"kit-realistic-{seed}"
    if os.path.exists(os.path.join(out_dir, name + ".chords")):
        return name
    folder = realistic_folder(seed)
    part = os.path.join(out_dir, name + ".chroma.f32.part")
    subprocess.run([runner, "chroma", os.path.join(folder, "mix.wav"), part], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.replace(part, os.path.join(out_dir, name + ".chroma.f32"))
    songgen.write_text(os.path.join(out_dir, name + ".chords"),
                       [f"{s:.6f}\t{e:.6f}\t{r}\t{q}" for s, e, r, q in
                        kit_chords(os.path.join(folder, "chords.lab"))])
    return name


def clip(seed, out_dir, runner):
    name = f"clip-{seed}"
    if not os.path.exists(os.path.join(out_dir, name + ".chords")):
        mix, chords = chordgen.render(seed)
        write_item(out_dir, name, mix, chords, runner)
    return name


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kit-seeds", type=seed_list, default=[])
    parser.add_argument("--realistic-seeds", type=seed_list, default=[],
                        help="kit songs of the train split as realistic renders")
    parser.add_argument("--clip-seeds", type=seed_list, default=[])
    parser.add_argument("--out", required=True)
    parser.add_argument("--runner", required=True, help="path of quavero_eval_runner")
    parser.add_argument("-j", "--jobs", type=int, default=2)
    args = parser.parse_args()
    if any(songgen.split_of(s) != "train" for s in args.kit_seeds + args.realistic_seeds):
        parser.error("only seeds of the train split (10000 and up) are for training")
    os.makedirs(args.out, exist_ok=True)
    with ProcessPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(clip, s, args.out, args.runner) for s in args.clip_seeds]
        futures += [pool.submit(kit_song, s, args.out, args.runner) for s in args.kit_seeds]
        futures += [pool.submit(realistic_song, s, args.out, args.runner) for s in args.realistic_seeds]
        for done, future in enumerate(futures, start=1):
            future.result()
            if done % 25 == 0 or done == len(futures):
                print(f"data: {done}/{len(futures)} items", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
