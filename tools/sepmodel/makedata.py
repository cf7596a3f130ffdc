#!/usr/bin/python3
"""Training data for the 4-stem separation model: multitrack songs of the kit's train and
validation splits, each role rendered alone.

Per song it writes NAME.npy, int16 [4, 2, N] at 44,100 Hz in the order bass, drums, vocal,
other; the mix is their sum, so training can re-balance the stems (see train.py) and still have
an exact target. Renders are chosen by --renders: "plain" is the kit's General MIDI render with
stems, "realistic" the kit's realistic render (several sound fonts, recorded drum kits,
distorted guitars, sung-like leads, reverb and mastering); further kinds join the table RENDERS.
"""

import argparse
import os
import sys
import wave
from concurrent.futures import ProcessPoolExecutor

import numpy as np

KIT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "eval")
sys.path.insert(0, KIT)
import realistic  # noqa: E402
import songgen  # noqa: E402
from generate import seed_list  # noqa: E402

STEMS = ("bass", "drums", "vocal", "other")


def plain(seed, min_seconds, max_seconds):
    return songgen.cached_song(seed, True, min_seconds, max_seconds)


def realistic_render(seed, min_seconds, max_seconds):
    return realistic.cached_song(seed, True, min_seconds, max_seconds)


# Kind of render -> function(seed, min_seconds, max_seconds) giving a kit song folder with stems/.
RENDERS = {"plain": plain, "realistic": realistic_render}


def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getframerate() != songgen.SAMPLE_RATE:
            raise ValueError(f"{path}: expected 16-bit audio at {songgen.SAMPLE_RATE} Hz")
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
        return data.reshape(-1, w.getnchannels()).T


def make(job):
    seed, kind, out, min_seconds, max_seconds = job
    target = os.path.join(out, f"{kind}-{seed}.npy")
    if os.path.exists(target):
        return target
    if seed < 1000:
        raise ValueError(f"seed {seed} is in the test split")
    folder = RENDERS[kind](seed, min_seconds, max_seconds)
    stems = [read_wav(os.path.join(folder, "stems", f"{name}.wav")) for name in STEMS]
    length = min(s.shape[1] for s in stems)
    array = np.stack([s[:, :length] for s in stems])
    partial = target + ".part.npy"
    np.save(partial, array)
    os.replace(partial, target)
    return target


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seeds", type=seed_list, required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--renders", default="plain", help="comma-separated: " + ", ".join(RENDERS))
    parser.add_argument("--min-seconds", type=float, default=30.0)
    parser.add_argument("--max-seconds", type=float, default=60.0)
    parser.add_argument("-j", "--jobs", type=int, default=3)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    kinds = args.renders.split(",")
    for kind in kinds:
        if kind not in RENDERS:
            parser.error(f"unknown render {kind!r}")
    jobs = [(seed, kind, args.out, args.min_seconds, args.max_seconds) for seed in args.seeds for kind in kinds]
    with ProcessPoolExecutor(args.jobs) as pool:
        for path in pool.map(make, jobs):
            print(path, flush=True)


if __name__ == "__main__":
    main()
