#!/usr/bin/python3
"""Scores analysis results against the kit's ground truth with mir_eval.

Each song is a folder of ground truth (from generate.py) and a folder of the runner's results
with the same name. Prints one table per analysis with overall means, then a summary with the
speed of each analysis, and writes everything as JSON.
"""

import argparse
import json
import math
import os
import sys
import warnings

import mir_eval
import numpy as np

TEMPO_TOLERANCE = 0.04
METRICAL_LEVELS = {"half": 0.5, "double": 2.0, "2/3": 2.0 / 3.0, "3/2": 1.5}
BEAT_LEVEL_COLUMNS = ["F", "CMLt", "AMLt", "tempo"] + list(METRICAL_LEVELS)


def read_times(path):
    rows = np.loadtxt(path, ndmin=2) if os.path.getsize(path) else np.zeros((0, 1))
    return rows


def tempo_of(beats):
    """The song's tempo as the median beat interval, in BPM."""
    intervals = np.diff(beats)
    return 60.0 / float(np.median(intervals)) if len(intervals) else 0.0


def downbeats(rows):
    """Times of the rows whose beat in bar (the last column) is 1."""
    return rows[rows[:, -1] == 1, 0]


def score_beats(truth, found):
    ref_rows, est_rows = read_times(truth), read_times(found)
    ref_all, est_all = ref_rows[:, 0], est_rows[:, 0] if len(est_rows) else np.zeros(0)
    ref, est = mir_eval.beat.trim_beats(ref_all), mir_eval.beat.trim_beats(est_all)
    _, cml_t, _, aml_t = mir_eval.beat.continuity(ref, est)
    ref_tempo, est_tempo = tempo_of(ref_all), tempo_of(est_all)
    def within(factors):
        return float(any(abs(est_tempo - f * ref_tempo) <= TEMPO_TOLERANCE * f * ref_tempo
                         for f in factors))

    scores = {
        "F": mir_eval.beat.f_measure(ref, est, f_measure_threshold=0.07),
        "CMLt": cml_t, "AMLt": aml_t,
        "tempo": within([1.0]), "tempo x2/x3": within([1.0, 2.0, 0.5, 3.0, 1.0 / 3.0]),
        # Metrical-level errors: the share of songs tracked at another tempo than the truth's.
        **{name: within([factor]) for name, factor in METRICAL_LEVELS.items()},
        "ref BPM": ref_tempo, "est BPM": est_tempo,
    }
    if len(est_rows) and est_rows.shape[1] >= 2:
        scores["downbeat F"] = mir_eval.beat.f_measure(
            mir_eval.beat.trim_beats(downbeats(ref_rows)),
            mir_eval.beat.trim_beats(downbeats(est_rows)), f_measure_threshold=0.07)
    return scores


def score_chords(truth, found):
    ref_i, ref_l = mir_eval.io.load_labeled_intervals(truth)
    est_i, est_l = mir_eval.io.load_labeled_intervals(found)
    result = mir_eval.chord.evaluate(ref_i, ref_l, est_i, est_l)
    return {"root": result["root"], "majmin": result["majmin"], "sevenths": result["sevenths"]}


def score_key(truth, found):
    with open(truth) as f:
        ref = f.read().strip()
    with open(found) as f:
        est = f.read().strip()
    return {"weighted": mir_eval.key.weighted_score(ref, est), "ref": ref, "est": est}


def score_sections(truth, found):
    ref_i, ref_l = mir_eval.io.load_labeled_intervals(truth)
    est_i, est_l = mir_eval.io.load_labeled_intervals(found)
    est_i, est_l = mir_eval.util.adjust_intervals(est_i, list(est_l), t_min=0.0,
                                                  t_max=float(ref_i[-1, 1]))
    return {
        "HR.5F": mir_eval.segment.detection(ref_i, est_i, window=0.5)[2],
        "HR3F": mir_eval.segment.detection(ref_i, est_i, window=3.0)[2],
        "PWF": mir_eval.segment.pairwise(ref_i, ref_l, est_i, est_l)[2],
    }


def score_tuning(truth, found):
    with open(truth) as f:
        ref = float(f.read())
    with open(found) as f:
        est = float(f.read())
    # Tuning is circular: +50 cents and -50 cents are the same offset.
    error = (est - ref + 50.0) % 100.0 - 50.0
    return {"error cents": abs(error), "ref": ref, "est": est}


ANALYSES = [
    # name, ground truth file, result file, scorer, columns of the table, how songs combine
    ("tuning", "tuning.txt", "tuning.txt", score_tuning, ["error cents", "ref", "est"], "mean"),
    ("beats", "beats.txt", "beats.txt", score_beats,
     ["F", "CMLt", "AMLt", "tempo", "tempo x2/x3"] + list(METRICAL_LEVELS)
     + ["downbeat F", "ref BPM", "est BPM"], "mean"),
    ("chords", "chords.lab", "chords.lab", score_chords, ["root", "majmin", "sevenths"],
     "duration"),
    ("key", "key.txt", "key.txt", score_key, ["weighted", "ref", "est"], "mean"),
    ("sections", "sections.lab", "sections.lab", score_sections, ["HR.5F", "HR3F", "PWF"],
     "mean"),
]


def song_info(truth_folder):
    with open(os.path.join(truth_folder, "song.json")) as f:
        return json.load(f)


def format_cell(value):
    if isinstance(value, str):
        return f"{value:>12}"
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return f"{'-':>12}"
    return f"{value:12.3f}"


def table(title, columns, rows, groups):
    lines = [title, f"{'song':<24}" + "".join(f"{c:>12}" for c in columns)]
    for name, scores in rows:
        lines.append(f"{name:<24}" + "".join(format_cell(scores.get(c)) for c in columns))
    for label, means in groups.items():
        lines.append(f"{label:<24}" + "".join(format_cell(means.get(c)) for c in columns))
    return "\n".join(lines)


def means_of(rows, weights, columns):
    means = {"songs": len(rows)}
    for c in columns:
        if c in ("ref", "est", "ref BPM", "est BPM"):
            continue
        values = [(r.get(c), w) for (_, r), w in zip(rows, weights) if isinstance(r.get(c), float)]
        if values:
            means[c] = float(np.average([v for v, _ in values], weights=[w for _, w in values]))
    return means


def score_all(truth_root, estimates_root, songs):
    report = {"songs": {}, "means": {}, "speed": {}}
    cpu, audio = {}, 0.0
    for song in songs:
        truth, found = os.path.join(truth_root, song), os.path.join(estimates_root, song)
        info = song_info(truth)
        duration = float(info["duration"])
        entry = {"duration": duration, "drums": "drums" in info["roles"]}
        timing_path = os.path.join(found, "timing.json")
        if os.path.exists(timing_path):
            with open(timing_path) as f:
                timing = json.load(f)
            audio += duration
            for analysis, seconds in timing.get("cpu_seconds", {}).items():
                cpu[analysis] = cpu.get(analysis, 0.0) + seconds
        for name, truth_file, result_file, scorer, _, _ in ANALYSES:
            result = os.path.join(found, result_file)
            if os.path.exists(result):
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore")
                    entry[name] = scorer(os.path.join(truth, truth_file), result)
        report["songs"][song] = entry

    tables = []
    for name, _, _, _, columns, combine in ANALYSES:
        rows = [(song, e[name]) for song, e in report["songs"].items() if name in e]
        if not rows:
            continue
        weights = [report["songs"][s]["duration"] if combine == "duration" else 1.0
                   for s, _ in rows]
        groups = {"mean": means_of(rows, weights, columns)}
        report["means"][name] = groups["mean"]
        if name == "beats":
            # Songs without drums are the hard case for beat tracking: shown apart.
            for label, drums in (("mean with drums", True), ("mean without drums", False)):
                chosen = [i for i, (s, _) in enumerate(rows) if report["songs"][s]["drums"] == drums]
                if chosen:
                    groups[label] = means_of([rows[i] for i in chosen],
                                             [weights[i] for i in chosen], columns)
                    report["means"][f"beats {label[5:]}"] = groups[label]
        tables.append(table(f"== {name} ({len(rows)} songs)", columns, rows, groups))
    for analysis, seconds in sorted(cpu.items()):
        report["speed"][analysis] = {"cpu_seconds": seconds, "audio_seconds": audio,
                                     "audio_seconds_per_cpu_second": audio / seconds
                                     if seconds > 0 else None}
    return report, tables


def summary(report):
    lines = ["== summary", f"{'analysis':<22}{'songs':>6}  scores (means)"]
    for name, means in report["means"].items():
        text = "  ".join(f"{k} {v:.3f}" for k, v in means.items() if k != "songs")
        lines.append(f"{name:<22}{means['songs']:>6}  {text}")
    lines.append(f"{'speed':<28}  seconds of audio per CPU second")
    for analysis, speed in report["speed"].items():
        value = speed["audio_seconds_per_cpu_second"]
        lines.append(f"{'':<28}  {analysis:<14} " + (f"{value:10.1f}" if value else "         -")
                     + f"   ({speed['cpu_seconds']:.2f} CPU s for {speed['audio_seconds']:.0f} s)")
    return "\n".join(lines)


def splits_table(named_files):
    """Beats and their tempo levels, one line per split and drum group, from scores files."""
    lines = ["== beats by split (tempo: within 4 %; half ... 3/2: share of songs at that tempo)",
             f"{'split':<32}{'songs':>6}" + "".join(f"{c:>8}" for c in BEAT_LEVEL_COLUMNS)]
    for name, path in named_files:
        with open(path) as f:
            means = json.load(f)["means"]
        for group, label in (("beats", "all"), ("beats with drums", "with drums"),
                             ("beats without drums", "without drums")):
            if group in means:
                m = means[group]
                lines.append(f"{name + ', ' + label:<32}{m['songs']:>6}" + "".join(
                    f"{m[c]:8.3f}" if c in m else f"{'-':>8}" for c in BEAT_LEVEL_COLUMNS))
    return "\n".join(lines)


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--splits":
        # score.py --splits NAME=scores.json ...: the summary of several splits side by side.
        print(splits_table([arg.split("=", 1) for arg in sys.argv[2:]]))
        return 0
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("truth_root", help="folder of ground-truth song folders")
    parser.add_argument("estimates_root", help="folder of result folders, named as the songs")
    parser.add_argument("--songs", nargs="*", help="song folder names (default: all results)")
    parser.add_argument("--json", help="write the scores here")
    parser.add_argument("--brief", action="store_true", help="print only the summary")
    args = parser.parse_args()
    songs = args.songs or sorted(
        d for d in os.listdir(args.estimates_root)
        if os.path.isdir(os.path.join(args.truth_root, d)))
    if not songs:
        print("score: no songs to score", file=sys.stderr)
        return 1
    report, tables = score_all(args.truth_root, args.estimates_root, songs)
    if not args.brief:
        for t in tables:
            print(t + "\n")
    print(summary(report))
    if args.json:
        partial = args.json + ".part"
        with open(partial, "w") as f:
            json.dump(report, f, indent=1)
        os.replace(partial, args.json)
    return 0


if __name__ == "__main__":
    sys.exit(main())
