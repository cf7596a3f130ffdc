#!/usr/bin/python3
"""Chord scores of kit songs in tune and detuned: each seed rendered at 0 cents and at an offset
(default +25, a quarter semitone), both analysed by the runner and scored as the kit scores."""

import argparse
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "eval"))
import makedata  # noqa: E402
import score  # noqa: E402
import songgen  # noqa: E402
from generate import seed_list  # noqa: E402


def one(seed, cents, runner, extra):
    with tempfile.TemporaryDirectory(prefix="chordmodel-detune-") as tmp:
        mix, truth = makedata.kit_mix(seed, cents)
        songgen.write_wav(os.path.join(tmp, "mix.wav"), mix)
        songgen.write_text(os.path.join(tmp, "truth.lab"),
                           [f"{s:.6f}\t{e:.6f}\t{label}" for s, e, label in truth["chords"]])
        subprocess.run([runner, "analyse", os.path.join(tmp, "mix.wav"), os.path.join(tmp, "out")] + extra,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        scores = score.score_chords(os.path.join(tmp, "truth.lab"), os.path.join(tmp, "out", "chords.lab"))
        return seed, cents, scores, truth["duration"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seeds", type=seed_list, default=seed_list("1-10"))
    parser.add_argument("--cents", type=float, default=25.0)
    parser.add_argument("--runner", required=True)
    parser.add_argument("--chord-models", help="container to use in place of the built-in one")
    parser.add_argument("-j", "--jobs", type=int, default=2)
    args = parser.parse_args()
    extra = ["--chord-models", os.path.abspath(args.chord_models)] if args.chord_models else []
    with ProcessPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(one, [s for s in args.seeds for _ in (0, 1)],
                                [c for _ in args.seeds for c in (0.0, args.cents)],
                                [args.runner] * 2 * len(args.seeds), [extra] * 2 * len(args.seeds)))
    print(f"{'seed':>5} {'metric':>9} {'in tune':>8} {f'{args.cents:+g} c':>8} {'diff':>7}")
    for metric in ("root", "majmin", "sevenths"):
        totals = {0.0: [0.0, 0.0], args.cents: [0.0, 0.0]}
        for seed in args.seeds:
            pair = {c: (s[metric], d) for sd, c, s, d in results if sd == seed}
            for c, (value, duration) in pair.items():
                totals[c][0] += value * duration
                totals[c][1] += duration
            print(f"{seed:5d} {metric:>9} {pair[0.0][0]:8.3f} {pair[args.cents][0]:8.3f} "
                  f"{pair[args.cents][0] - pair[0.0][0]:+7.3f}")
        a, b = (totals[c][0] / totals[c][1] for c in (0.0, args.cents))
        print(f"  all {metric:>9} {a:8.3f} {b:8.3f} {b - a:+7.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
