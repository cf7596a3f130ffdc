#!/usr/bin/python3
"""Trains the beat model on the features of makedata.py and exports it to ONNX.

The network is a temporal convolutional network for offline beat tracking: a small 2-D
convolutional front end over the 81 constant-Q bands, then dilated 1-D convolutions over time,
with three heads: "beats" and "downbeats" (sigmoid, [1, T, 1]) and "tempo" (softmax over 300
BPM bins, [1, 300]). CPU only, fixed seeds.
"""

import argparse
import glob
import json
import math
import os
import random
import sys
import time

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

FPS = 44100.0 / 512.0  # 86.1328125 frames per second, as the product's features
BANDS = 81
TEMPO_BINS = 300


class BeatNet(nn.Module):
    """Conv front end over frequency, dilated residual convolutions over time, three heads."""

    def __init__(self, channels=32, layers=11, kernel=5, dropout=0.1, normalise=True):
        super().__init__()
        self.normalise = normalise
        self.front = nn.Sequential(
            nn.Conv2d(1, 16, (3, 3), padding=(1, 0)), nn.ELU(), nn.MaxPool2d((1, 3)),
            nn.Conv2d(16, 16, (1, 3)), nn.ELU(), nn.MaxPool2d((1, 3)),
            nn.Conv2d(16, channels, (1, 8)), nn.ELU(), nn.Dropout(dropout))
        self.dilated = nn.ModuleList()
        self.mix = nn.ModuleList()
        for i in range(layers):
            d = 2 ** i
            self.dilated.append(nn.Conv1d(channels, channels, kernel, dilation=d,
                                          padding=d * (kernel - 1) // 2))
            self.mix.append(nn.Conv1d(channels, channels, 1))
        self.beats = nn.Conv1d(channels, 1, 1)
        self.downbeats = nn.Conv1d(channels, 1, 1)
        self.tempo = nn.Linear(channels, TEMPO_BINS)

    def forward(self, x, logits=False):
        # x: [N, T, 81, 1] -> [N, 1, T, 81]
        if self.normalise:
            # The song's level: recordings differ by tens of dB, beats do not.
            x = x / (x.mean(dim=(1, 2, 3), keepdim=True) + 0.01)
        x = x.permute(0, 3, 1, 2)
        x = self.front(x)                  # [N, C, T, 1]
        x = x.squeeze(3)                   # [N, C, T]
        skip = torch.zeros_like(x)
        for dilated, mix in zip(self.dilated, self.mix):
            h = mix(F.elu(dilated(x)))
            x = x + h
            skip = skip + h
        skip = F.elu(skip)
        beats = self.beats(skip).transpose(1, 2)          # [N, T, 1]
        downbeats = self.downbeats(skip).transpose(1, 2)  # [N, T, 1]
        tempo = self.tempo(skip.mean(dim=2))              # [N, 300]
        if logits:
            return beats, downbeats, tempo
        return torch.sigmoid(beats), torch.sigmoid(downbeats), torch.softmax(tempo, dim=1)


# ---- data ------------------------------------------------------------------------------------

def load_song(stem):
    features = np.fromfile(stem + ".f32", "<f4").reshape(-1, BANDS)
    beats = np.loadtxt(stem + ".beats", ndmin=2)
    return features, beats


def widened(frames, positions):
    """1 at the frame of each event, 0.5 on its two neighbours."""
    target = np.zeros(frames, np.float32)
    index = np.round(positions * FPS).astype(int)
    index = index[(index >= 0) & (index < frames)]
    for offset in (-1, 1):
        near = index + offset
        near = near[(near >= 0) & (near < frames)]
        target[near] = np.maximum(target[near], 0.5)
    target[index] = 1.0
    return target


def tempo_target(times):
    """A smoothed distribution over BPM bins around the median beat interval."""
    target = np.zeros(TEMPO_BINS, np.float32)
    if len(times) < 3:
        return target, 0.0
    bpm = 60.0 / float(np.median(np.diff(times)))
    bins = np.arange(TEMPO_BINS)
    target = np.exp(-0.5 * ((bins - bpm) / 1.5) ** 2).astype(np.float32)
    return target / target.sum(), 1.0


class Songs:
    def __init__(self, folders):
        # Folder by folder in the given order, so one folder reads as it always did.
        self.stems = [stem for folder in folders
                      for stem in sorted(p[:-6] for p in glob.glob(os.path.join(folder, "*.beats")))]
        self.songs = []
        for stem in self.stems:
            features, beats = load_song(stem)
            frames = len(features)
            self.songs.append({
                "features": features,
                "beats": widened(frames, beats[:, 0]),
                "downbeats": widened(frames, beats[beats[:, 2] == 1, 0]),
                "times": beats[:, 0],
            })

    def hours(self):
        return sum(len(s["features"]) for s in self.songs) / FPS / 3600

    def batch(self, rng, size, length):
        x = np.zeros((size, length, BANDS, 1), np.float32)
        beats = np.zeros((size, length), np.float32)
        downbeats = np.zeros((size, length), np.float32)
        tempo = np.zeros((size, TEMPO_BINS), np.float32)
        tempo_weight = np.zeros(size, np.float32)
        for i in range(size):
            song = self.songs[rng.randrange(len(self.songs))]
            frames = len(song["features"])
            start = rng.randrange(max(1, frames - length // 2))
            end = min(frames, start + length)
            n = end - start
            x[i, :n, :, 0] = song["features"][start:end]
            beats[i, :n] = song["beats"][start:end]
            downbeats[i, :n] = song["downbeats"][start:end]
            t = song["times"]
            inside = t[(t >= start / FPS) & (t < end / FPS)]
            tempo[i], tempo_weight[i] = tempo_target(inside)
        return [torch.from_numpy(a) for a in (x, beats, downbeats, tempo, tempo_weight)]


def losses(model, batch):
    x, beats, downbeats, tempo, tempo_weight = batch
    b, d, t = model(x, logits=True)
    beat_loss = F.binary_cross_entropy_with_logits(b.squeeze(2), beats)
    downbeat_loss = F.binary_cross_entropy_with_logits(d.squeeze(2), downbeats)
    tempo_loss = (-(tempo * F.log_softmax(t, dim=1)).sum(dim=1) * tempo_weight).mean()
    return beat_loss, downbeat_loss, tempo_loss


# ---- validation --------------------------------------------------------------------------------

def peak_f_measure(activation, times, threshold=0.3, window=0.07):
    """Beat F-measure of plain peak picking: a quick validation figure, not the product's."""
    a = activation
    peaks = np.flatnonzero((a[1:-1] >= a[:-2]) & (a[1:-1] > a[2:]) & (a[1:-1] > threshold)) + 1
    detected = peaks / FPS
    truth = times[times >= 5.0]
    detected = detected[detected >= 5.0]
    if len(truth) == 0 or len(detected) == 0:
        return 0.0
    hits = 0
    used = np.zeros(len(detected), bool)
    for t in truth:
        j = int(np.argmin(np.abs(detected - t)))
        if abs(detected[j] - t) <= window and not used[j]:
            used[j] = True
            hits += 1
    precision, recall = hits / len(detected), hits / len(truth)
    return 0.0 if hits == 0 else 2 * precision * recall / (precision + recall)


def validate(model, songs):
    model.eval()
    total, scores, tempo_hits = 0.0, [], 0
    with torch.no_grad():
        for song in songs.songs:
            x = torch.from_numpy(song["features"])[None, :, :, None]
            b, _, t = model(x, logits=True)
            total += F.binary_cross_entropy_with_logits(
                b[0, :, 0], torch.from_numpy(song["beats"])).item()
            activation = torch.sigmoid(b[0, :, 0]).numpy()
            scores.append(peak_f_measure(activation, song["times"]))
            target = 60.0 / np.median(np.diff(song["times"]))
            tempo_hits += abs(int(torch.argmax(t[0])) - target) <= 0.04 * target
    model.train()
    n = max(1, len(songs.songs))
    return total / n, float(np.mean(scores)), tempo_hits / n


def load_onnx_weights(model, path):
    """Starts from an exported model: its initialisers carry the state dict's names."""
    import onnx
    from onnx import numpy_helper
    weights = {i.name: torch.from_numpy(numpy_helper.to_array(i).copy())
               for i in onnx.load(path).graph.initializer}
    state = model.state_dict()
    missing = [k for k in state if k not in weights or weights[k].shape != state[k].shape]
    if missing:
        raise SystemExit(f"train: {path} does not fit this network ({', '.join(missing[:3])})")
    model.load_state_dict({k: weights[k] for k in state})


# ---- export ------------------------------------------------------------------------------------

def export(model, path):
    model.eval()
    example = torch.zeros(1, 1000, BANDS, 1)
    partial = path + ".part"
    torch.onnx.export(model, (example,), partial, opset_version=13,
                      input_names=["input"], output_names=["beats", "downbeats", "tempo"],
                      dynamic_axes={"input": {1: "T"}, "beats": {0: "N", 1: "T"},
                                    "downbeats": {0: "N", 1: "T"}},
                      do_constant_folding=True)
    os.replace(partial, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--train", required=True, nargs="+", help="folders of makedata.py output")
    parser.add_argument("--valid", required=True, nargs="+")
    parser.add_argument("--out", required=True, help="the exported .onnx file")
    parser.add_argument("--steps", type=int, default=6000)
    parser.add_argument("--batch", type=int, default=12)
    parser.add_argument("--length", type=int, default=2048, help="frames per training excerpt")
    parser.add_argument("--lr", type=float, default=2e-3)
    parser.add_argument("--eval-every", type=int, default=600)
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--channels", type=int, default=32)
    parser.add_argument("--no-normalise", action="store_true")
    parser.add_argument("--log", help="JSON file for the validation curve")
    parser.add_argument("--init", help="an exported model (.onnx) to go on training from")
    args = parser.parse_args()

    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    rng = random.Random(args.seed)
    started = time.time()
    train, valid = Songs(args.train), Songs(args.valid)
    print(f"train: {len(train.songs)} songs, {train.hours():.2f} h; "
          f"validation: {len(valid.songs)} songs, {valid.hours():.2f} h", flush=True)

    model = BeatNet(args.channels, normalise=not args.no_normalise)
    if args.init:
        load_onnx_weights(model, args.init)
    parameters = sum(p.numel() for p in model.parameters())
    print(f"model: {parameters} parameters", flush=True)
    optimiser = torch.optim.Adam(model.parameters(), lr=args.lr)
    schedule = torch.optim.lr_scheduler.OneCycleLR(optimiser, max_lr=args.lr,
                                                   total_steps=args.steps, pct_start=0.1)
    curve, best, best_state = [], -1.0, None
    if args.init:
        # The starting model is the one to beat: if no step validates better, it is exported.
        valid_loss, f, tempo = validate(model, valid)
        point = {"step": 0, "minutes": round((time.time() - started) / 60, 2),
                 "valid_beat_loss": round(valid_loss, 4), "valid_peak_f": round(f, 4),
                 "valid_tempo_4pct": round(tempo, 4)}
        curve.append(point)
        print(json.dumps(point), flush=True)
        best, best_state = f, {k: v.clone() for k, v in model.state_dict().items()}
    running = np.zeros(3)
    for step in range(1, args.steps + 1):
        beat_loss, downbeat_loss, tempo_loss = losses(model, train.batch(rng, args.batch,
                                                                         args.length))
        loss = beat_loss + 0.5 * downbeat_loss + 0.1 * tempo_loss
        optimiser.zero_grad()
        loss.backward()
        nn.utils.clip_grad_norm_(model.parameters(), 1.0)
        optimiser.step()
        schedule.step()
        running += [beat_loss.item(), downbeat_loss.item(), tempo_loss.item()]
        if step % args.eval_every == 0 or step == args.steps:
            valid_loss, f, tempo = validate(model, valid)
            count = args.eval_every if step % args.eval_every == 0 else step % args.eval_every
            point = {"step": step, "minutes": round((time.time() - started) / 60, 2),
                     "train_beat_loss": round(running[0] / count, 4),
                     "train_downbeat_loss": round(running[1] / count, 4),
                     "train_tempo_loss": round(running[2] / count, 4),
                     "valid_beat_loss": round(valid_loss, 4), "valid_peak_f": round(f, 4),
                     "valid_tempo_4pct": round(tempo, 4)}
            curve.append(point)
            print(json.dumps(point), flush=True)
            running[:] = 0
            if f > best:
                best = f
                best_state = {k: v.clone() for k, v in model.state_dict().items()}
            if args.log:
                with open(args.log, "w") as log:
                    json.dump({"parameters": parameters, "curve": curve}, log, indent=1)
            # A usable model early: every evaluation exports the best one so far.
            current = {k: v.clone() for k, v in model.state_dict().items()}
            model.load_state_dict(best_state)
            export(model, args.out)
            model.load_state_dict(current)
            model.train()
    print(f"trained in {(time.time() - started) / 60:.1f} min; best validation peak F {best:.4f}; "
          f"exported {args.out} ({os.path.getsize(args.out)} bytes)", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
