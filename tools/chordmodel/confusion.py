#!/usr/bin/python3
"""Duration-weighted confusion of chord qualities, triads and sevenths, over scored kit results.

Rows: the reference quality (root-position and inverted chords together); columns: what the
analysis found on the right root, reduced to the same qualities, "other" for the rest, and
"root" when the root is wrong. Reads the truth and results folders of tools/eval/evaluate.sh.
"""

import argparse
import glob
import os
import sys

import mir_eval
import numpy as np

CLASSES = {
    "maj": (0, 4, 7), "min": (0, 3, 7), "dim": (0, 3, 6), "aug": (0, 4, 8), "sus2": (0, 2, 7),
    "sus4": (0, 5, 7), "7": (0, 4, 7, 10), "maj7": (0, 4, 7, 11), "min7": (0, 3, 7, 10),
    "maj6": (0, 4, 7, 9), "min6": (0, 3, 7, 9), "hdim7": (0, 3, 6, 10), "dim7": (0, 3, 6, 9),
    "minmaj7": (0, 3, 7, 11),
}
STEP = 0.01


def quality_class(bitmap):
    notes = tuple(int(i) for i in np.flatnonzero(bitmap))
    for name, shape in CLASSES.items():
        if notes == shape:
            return name
    # extended chords count as their seventh chord
    seventh = tuple(n for n in notes if n in (0, 3, 4, 6, 7, 8, 10, 11))
    for name in ("7", "maj7", "min7"):
        if seventh == CLASSES[name]:
            return name
    return "other"


def sampled(path, times):
    intervals, labels = mir_eval.io.load_labeled_intervals(path)
    out = []
    for t in times:
        hit = np.flatnonzero((intervals[:, 0] <= t) & (t < intervals[:, 1]))
        out.append(labels[hit[0]] if len(hit) else "N")
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("truth")
    parser.add_argument("results")
    args = parser.parse_args()
    rows = list(CLASSES)
    columns = rows + ["other", "root", "N"]
    table = {r: {c: 0.0 for c in columns} for r in rows}
    for found in sorted(glob.glob(os.path.join(args.results, "*", "chords.lab"))):
        song = os.path.basename(os.path.dirname(found))
        truth = os.path.join(args.truth, song, "chords.lab")
        end = mir_eval.io.load_labeled_intervals(truth)[0][-1, 1]
        times = np.arange(0, end, STEP)
        for ref, est in zip(sampled(truth, times), sampled(found, times)):
            if ref == "N":
                continue
            ref_root, ref_bits, _ = mir_eval.chord.encode(ref)
            row = quality_class(ref_bits)
            if row not in table:
                continue
            if est == "N":
                table[row]["N"] += STEP
                continue
            est_root, est_bits, _ = mir_eval.chord.encode(est)
            table[row]["root" if est_root != ref_root else quality_class(est_bits)] += STEP
    print("| reference | seconds | " + " | ".join(columns) + " |")
    print("|---|--:|" + "--:|" * len(columns))
    for r in rows:
        total = sum(table[r].values())
        if total > 0:
            print(f"| {r} | {total:.0f} | " + " | ".join(
                f"{table[r][c] / total:.2f}" if table[r][c] else "" for c in columns) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
