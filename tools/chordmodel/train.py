#!/usr/bin/python3
"""Trains the chord models and writes the chord model container the program reads.

For every pitch band and chord quality, the frames of that quality (rotated so that the chord's
root is pitch class 0, as the classifier rotates its input for each root) are fitted with a
mixture of diagonal Gaussians by EM (scikit-learn's GaussianMixture, fixed seeds, variances
floored at 1e-6). The container holds the parameter record the chroma was made with and one block
of the 34 quality models per band, in the order the program's vocabulary follows.
"""

import os

# One thread per fit: fits run in parallel processes, and results must not depend on the machine.
for variable in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[variable] = "1"

import argparse  # noqa: E402
import glob  # noqa: E402
import struct  # noqa: E402
import sys  # noqa: E402
import time  # noqa: E402
from concurrent.futures import ProcessPoolExecutor  # noqa: E402

import numpy as np  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import chordgen  # noqa: E402

BANDS = 5
FRAME_SECONDS = 1024 / 11025
VARIANCE_FLOOR = 1e-6
# Frames this close to a chord change may hold either chord: they are not used.
EDGE_SECONDS = 0.12


def parameter_record():
    """The 192-byte record of the chroma the models read (diagnostics flag on, as stored)."""
    record = bytearray(192)
    struct.pack_into("<B", record, 0x00, 1)                     # use the given tuning
    struct.pack_into("<ii", record, 0x04, 11025, 4096)          # carried
    struct.pack_into("<dd", record, 0x10, 100.0, 1600.0)        # carried
    struct.pack_into("<iiiffiii", record, 0x20, 0, 11025, 1024,
                     np.float32(440 * 2 ** (24 / 12 - 5.75)),   # C1
                     np.float32(440 * 2 ** (108 / 12 - 5.75)),  # C8
                     60, 1000, 2)
    struct.pack_into("<BB", record, 0x40, 0, 0)                 # no local normalisation, plain kernel
    struct.pack_into("<ifii", record, 0x44, 1, 1e-4, 2, BANDS)  # L2 normalisation of each band
    struct.pack_into("<10d", record, 0x58, 0.8, 1.0, 1.2, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.0)
    struct.pack_into("<BBBBif", record, 0xa8, 0, 1, 0, 1, 0, 1.0)
    struct.pack_into("<BBBBB", record, 0xb4, 0, 0, 1, 0, 0)
    return bytes(record)


def load_frames(folders, max_frames, seed, edge_seconds=EDGE_SECONDS):
    """Per quality: (frames, 60) rotated to root C, at most max_frames of them (a seeded draw)."""
    rows = {q: [] for q in chordgen.QUALITY_ORDER}
    for path in sorted(p for folder in folders for p in glob.glob(os.path.join(folder, "*.chords"))):
        chroma = np.fromfile(path[:-len(".chords")] + ".chroma.f32", "<f4").reshape(-1, BANDS * 12)
        times = np.arange(len(chroma)) * FRAME_SECONDS
        with open(path) as f:
            for line in f:
                start, end, root, quality = line.split()
                start, end = float(start), float(end)
                inside = (times >= start + edge_seconds) & (times <= end - edge_seconds)
                if not inside.any():
                    continue
                frames = chroma[inside].reshape(-1, BANDS, 12)
                # the classifier hears root k by moving pitch class k to position 0
                rows[quality].append(np.roll(frames, -int(root), axis=2).reshape(-1, BANDS * 12))
    rng = np.random.default_rng(seed)
    result = {}
    for quality, parts in rows.items():
        frames = np.concatenate(parts) if parts else np.zeros((0, BANDS * 12), np.float32)
        # quiet frames score "N" without any model: they are not a chord's sound
        frames = frames[(frames.reshape(-1, BANDS, 12).sum(axis=2) / 12 >= 0.1).all(axis=1)]
        if len(frames) > max_frames:
            frames = frames[np.sort(rng.choice(len(frames), max_frames, replace=False))]
        result[quality] = frames.astype(np.float64)
    return result


def fit(job):
    from sklearn.mixture import GaussianMixture
    band, quality, frames, components, seed, iterations = job
    x = frames[:, band * 12:(band + 1) * 12]
    components = min(components, max(1, len(x) // 4))
    model = GaussianMixture(n_components=components, covariance_type="diag", reg_covar=VARIANCE_FLOOR,
                            max_iter=iterations, random_state=seed, init_params="kmeans")
    model.fit(x)
    return (band, quality, model.weights_, model.means_, np.maximum(model.covariances_, VARIANCE_FLOOR),
            float(model.score(x)), bool(model.converged_))


def model_record(label, weights, means, variances):
    field = label.encode("ascii")
    assert len(field) < 15
    out = bytearray(b"GMM\0" + field + bytes(15 - len(field)))
    out += struct.pack("<hh", len(weights), 1)
    out += np.asarray(weights / weights.sum(), "<f8").tobytes()
    for mean, variance in zip(means, variances):
        out += struct.pack("<h", len(mean))
        out += np.asarray(mean, "<f8").tobytes() + np.asarray(variance, "<f8").tobytes()
    return bytes(out)


def write_container(path, models):
    out = bytearray(b"ChordModels\0" + struct.pack("<hh", 2, 192) + parameter_record())
    for band in range(BANDS):
        out += b"GMM Models\0" + struct.pack("<hh", 1, len(chordgen.QUALITY_ORDER))
        for quality in chordgen.QUALITY_ORDER:
            out += model_record(quality, *models[band, quality])
    part = path + ".part"
    with open(part, "wb") as f:
        f.write(out)
    os.replace(part, path)
    return len(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True, action="append",
                        help="folder written by makedata.py (repeat for more)")
    parser.add_argument("--out", required=True, help="container file to write")
    parser.add_argument("--components", type=int, default=32)
    parser.add_argument("--components-sharp11", type=int, default=32)
    parser.add_argument("--max-frames", type=int, default=8000, help="frames per quality")
    parser.add_argument("--iterations", type=int, default=100)
    parser.add_argument("--seed", type=int, default=59)
    parser.add_argument("--edge-seconds", type=float, default=EDGE_SECONDS,
                        help="frames this close to a chord change are left out")
    parser.add_argument("-j", "--jobs", type=int, default=2)
    args = parser.parse_args()

    began = time.time()
    frames = load_frames(args.data, args.max_frames, args.seed, args.edge_seconds)
    for quality in chordgen.QUALITY_ORDER:
        print(f"{quality:8s} {len(frames[quality]):6d} frames", flush=True)
    jobs = [(band, quality, frames[quality],
             args.components_sharp11 if quality == "#11" else args.components,
             args.seed + 1000 * band + i, args.iterations)
            for band in range(BANDS) for i, quality in enumerate(chordgen.QUALITY_ORDER)]
    models = {}
    with ProcessPoolExecutor(max_workers=args.jobs) as pool:
        for band, quality, weights, means, variances, score, converged in pool.map(fit, jobs):
            models[band, quality] = (weights, means, variances)
            print(f"band {band} {quality:8s} K={len(weights):3d} mean log-likelihood {score:8.3f}"
                  f"{'' if converged else ' (not converged)'}", flush=True)
    size = write_container(args.out, models)
    print(f"chord models: {args.out} ({size} bytes) in {time.time() - began:.0f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
