#!/usr/bin/python3
"""Scores a 4-stem model on the kit's test split through the program's separation path.

Each song's mix is separated by quavero_sep_runner (the back end: chunked splitting,
overlap-add, "the rest" as the residual) and every stem is compared with the kit's stem render:

    SDR = 10 log10( sum s^2 / sum (s - s_hat)^2 )   (dB; both channels, the whole song)

where s is the true stem (bass, drums, vocal, other) and s_hat the separated one (Bass, Drums,
Vocals, the rest). The baseline gives every stem the whole mix (s_hat = mix). A stem that is
silent in a song (under -60 dB of the mix) is left out of that stem's mean.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

KIT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "eval")
sys.path.insert(0, KIT)
import realistic  # noqa: E402
import songgen  # noqa: E402
from generate import seed_list  # noqa: E402

# The kit's renders of a test song with its stems: the plain one and the realistic one.
RENDERS = {"plain": songgen.cached_song, "realistic": realistic.cached_song}

PAIRS = (("bass", "Bass"), ("drums", "Drums"), ("vocal", "Vocals"), ("other", "the rest"))


def read_wav(path):
    with wave.open(path, "rb") as w:
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64) / 32768.0
        return data.reshape(-1, w.getnchannels()).T


def sdr(reference, estimate):
    return 10 * np.log10(np.sum(reference ** 2) / max(np.sum((reference - estimate) ** 2), 1e-12))


def score_song(runner, model, folder):
    mix = read_wav(os.path.join(folder, "mix.wav"))
    with tempfile.TemporaryDirectory(prefix="sepeval-") as out:
        subprocess.run([runner, model, os.path.join(folder, "mix.wav"), out], check=True,
                       stdout=subprocess.DEVNULL)
        timing = json.load(open(os.path.join(out, "timing.json")))
        estimates = {name: np.fromfile(os.path.join(out, name + ".f32"), "<f4").astype(np.float64).reshape(2, -1)
                     for _, name in PAIRS}
    result = {"seconds": timing["seconds"], "wall": timing["wall"], "cpu": timing["cpu"]}
    mix_energy = np.sum(mix ** 2)
    for stem, name in PAIRS:
        truth = read_wav(os.path.join(folder, "stems", stem + ".wav"))
        n = min(truth.shape[1], mix.shape[1], estimates[name].shape[1])
        if np.sum(truth[:, :n] ** 2) < 1e-6 * mix_energy:
            continue
        result[stem] = (sdr(truth[:, :n], estimates[name][:, :n]), sdr(truth[:, :n], mix[:, :n]))
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--model", required=True)
    parser.add_argument("--runner", required=True)
    parser.add_argument("--seeds", type=seed_list, default=seed_list("1-12"))
    parser.add_argument("--renders", choices=sorted(RENDERS), default="plain")
    parser.add_argument("--json")
    args = parser.parse_args()
    if any(seed >= 1000 for seed in args.seeds):
        parser.error("the score is taken on the test split (seeds 1-999)")
    songs = {}
    for seed in args.seeds:
        songs[seed] = score_song(args.runner, args.model, RENDERS[args.renders](seed, True))
        print(seed, json.dumps(songs[seed]), flush=True)
    table = {}
    print(f"{'stem':8} {'model dB':>9} {'mix dB':>8} {'songs':>6}")
    for stem, _ in PAIRS:
        pairs = [s[stem] for s in songs.values() if stem in s]
        model, mixture = float(np.mean([p[0] for p in pairs])), float(np.mean([p[1] for p in pairs]))
        table[stem] = {"model": round(model, 2), "mixture": round(mixture, 2), "songs": len(pairs)}
        print(f"{stem:8} {model:9.2f} {mixture:8.2f} {len(pairs):6d}")
    seconds = sum(s["seconds"] for s in songs.values())
    speed = {"audio_seconds": round(seconds, 1),
             "wall_per_audio_second": round(sum(s["wall"] for s in songs.values()) / seconds, 3),
             "cpu_per_audio_second": round(sum(s["cpu"] for s in songs.values()) / seconds, 3)}
    print(json.dumps(speed))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"renders": args.renders, "stems": table, "speed": speed, "songs": songs}, f, indent=1)


if __name__ == "__main__":
    main()
