#!/usr/bin/python3
"""Trains the 4-stem separation model and exports it to ONNX.

The network masks the mixture's short-time Fourier transform: a per-frame projection of the
log magnitudes, dilated convolutions across frames for context, and four masks per bin (bass,
drums, vocal, the rest) that sum to one. The exported graph computes the transform and its
inverse with fixed convolution kernels, so it needs no special operators: it takes [1, 2, C]
at 44,100 Hz and returns [1, 3, 2, C] in the order bass, drums, vocal; the program computes the
rest as the residual.
"""

import argparse
import glob
import json
import math
import os
import time

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

N_FFT = 2048
HOP = 512
BINS = N_FFT // 2 + 1
SR = 44100


def window():
    return torch.hann_window(N_FFT, periodic=True, dtype=torch.float64)


class MaskNet(nn.Module):
    """Spectrogram [B, 2, 2, F, T] (channel, re/im) -> masks [B, 4, F, T].

    Two paths add up to each bin's logits: a per-frame one (all bins projected to a small
    vector, dilated convolutions across frames for context, projected back to every bin) that
    knows what plays when, and a local one (small convolutions over frequency and time) that
    sees the shapes one bin sits in: a drum hit's vertical line, a held note's horizontal one,
    a sung line's vibrato.
    """

    def __init__(self, hidden=160, blocks=4, local=8):
        super().__init__()
        self.inp = nn.Sequential(nn.Conv1d(2 * BINS, hidden, 1), nn.BatchNorm1d(hidden), nn.ReLU())
        self.blocks = nn.ModuleList(
            nn.Sequential(nn.Conv1d(hidden, hidden, 3, padding=2 ** i, dilation=2 ** i),
                          nn.BatchNorm1d(hidden), nn.ReLU())
            for i in range(blocks))
        self.out = nn.Conv1d(hidden, 4 * BINS, 1)
        self.local = nn.Sequential(
            nn.Conv2d(2, local, 3, padding=1), nn.BatchNorm2d(local), nn.ReLU(),
            nn.Conv2d(local, local, 3, padding=(3, 1), dilation=(3, 1)), nn.BatchNorm2d(local), nn.ReLU(),
            nn.Conv2d(local, 4, 1))

    def forward(self, re, im):
        # re, im: [B, 2, F, T]
        mag = torch.sqrt(re * re + im * im + 1e-10)
        b, c, f, t = mag.shape
        logmag = torch.log1p(10.0 * mag)
        h = self.inp(logmag.reshape(b, c * f, t))
        for block in self.blocks:
            h = h + block(h)
        logits = self.out(h).reshape(b, 4, f, t) + self.local(logmag)
        return torch.softmax(logits, dim=1)


def stft(x):
    """x [B, 2, L] -> re, im [B, 2, F, T], the same transform as the exported convolutions."""
    b, c, n = x.shape
    spec = torch.stft(x.reshape(b * c, n), N_FFT, HOP, window=window().float().to(x.device),
                      center=True, pad_mode="constant", return_complex=True)
    spec = spec.reshape(b, c, BINS, -1)
    return spec.real, spec.imag


class Exported(nn.Module):
    """[1, 2, C] -> [1, 3, 2, C] with the transform and its inverse as fixed convolutions."""

    def __init__(self, net):
        super().__init__()
        self.net = net
        # The kernels are computed in the graph from small index vectors, not stored: stored, they
        # would make the file ten times larger than the network.
        self.register_buffer("bins", torch.arange(BINS, dtype=torch.float32)[:, None])
        self.register_buffer("taps", torch.arange(N_FFT, dtype=torch.float32)[None, :])
        scale = torch.full((BINS, 1), 2.0 / N_FFT)
        scale[0] = scale[-1] = 1.0 / N_FFT
        self.register_buffer("scale", scale)

    def kernels(self):
        w = 0.5 - 0.5 * torch.cos(self.taps * (2 * math.pi / N_FFT))
        km = self.bins * self.taps
        angle = (km - torch.floor(km / N_FFT) * N_FFT) * (2 * math.pi / N_FFT)
        cos, sin = torch.cos(angle), torch.sin(angle)
        analysis = torch.cat([w * cos, -w * sin])[:, None, :]
        synthesis = torch.cat([self.scale * cos * w, -self.scale * sin * w])[:, None, :]
        return analysis, synthesis, (w * w)[None]

    def forward(self, x):
        n = x.shape[-1]
        analysis, synthesis, square = self.kernels()
        frames = F.conv1d(x.reshape(2, 1, n), analysis, stride=HOP, padding=N_FFT // 2)
        re, im = frames[:, :BINS], frames[:, BINS:]
        masks = self.net(re.unsqueeze(0), im.unsqueeze(0))[0, :3]  # [3, F, T]
        t = re.shape[-1]
        out_re = (masks[:, None] * re[None]).reshape(6, BINS, t)
        out_im = (masks[:, None] * im[None]).reshape(6, BINS, t)
        y = F.conv_transpose1d(torch.cat([out_re, out_im], 1), synthesis, stride=HOP)
        env = F.conv_transpose1d(torch.ones_like(re[:1, :1]), square, stride=HOP)
        y = y[:, :, N_FFT // 2:N_FFT // 2 + n] / env[:, :, N_FFT // 2:N_FFT // 2 + n].clamp_min(1e-6)
        return y.reshape(1, 3, 2, n)


class Songs:
    def __init__(self, folder):
        self.paths = sorted(glob.glob(os.path.join(folder, "*.npy")))
        if not self.paths:
            raise SystemExit(f"no songs in {folder}")
        self.songs = [np.load(p, mmap_mode="r") for p in self.paths]

    def excerpt(self, rng, length, remix):
        """[4, 2, length] float32: each stem from a random song (remix) or all from one."""
        out = np.zeros((4, 2, length), np.float32)
        song = rng.integers(len(self.songs))
        for s in range(4):
            if remix:
                song = rng.integers(len(self.songs))
            data = self.songs[song]
            start = rng.integers(0, max(1, data.shape[2] - length))
            piece = np.asarray(data[s, :, start:start + length], np.float32) / 32768.0
            if not remix:
                out[s, :, :piece.shape[1]] = piece
                continue
            gain = float(np.exp(rng.uniform(np.log(0.25), np.log(1.5))))
            if rng.random() < 0.1:
                gain = 0.0
            if rng.random() < 0.5:
                piece = piece[::-1]
            out[s, :, :piece.shape[1]] = gain * piece
        return out


def batch(songs, rng, size, length, remix_share):
    x = np.stack([songs.excerpt(rng, length, rng.random() < remix_share) for _ in range(size)])
    peak = np.abs(x.sum(1)).max(axis=(1, 2), keepdims=True) + 1e-6
    level = np.exp(rng.uniform(np.log(0.1), np.log(1.0), size=(size, 1, 1))) / peak
    return torch.from_numpy((x * level[:, None]).astype(np.float32))


def separate(net, stems):
    """The true spectra of the four sources [B, 4, 2, F, T], the mixture's [B, 2, F, T] and the
    masks [B, 4, 1, F, T]."""
    re, im = stft(stems.reshape(-1, 2, stems.shape[-1]))
    b = stems.shape[0]
    re, im = re.reshape(b, 4, 2, BINS, -1), im.reshape(b, 4, 2, BINS, -1)
    mix_re, mix_im = re.sum(1), im.sum(1)
    return re, im, mix_re, mix_im, net(mix_re, mix_im)[:, :, None]


def loss(net, stems, balanced=True):
    """Balanced: the squared error of the masked magnitudes, each source's divided by its own mean
    power, so quiet sources (drums, the lead) count as much as loud ones. The error shrinks as a
    mask nears the true share, which keeps the masks of sources absent from most bins from being
    driven to zero for good. Otherwise: L1 on the masked complex spectra, all sources alike."""
    re, im, mix_re, mix_im, masks = separate(net, stems)
    if balanced:
        ref = torch.sqrt(re * re + im * im + 1e-10)
        est = masks * torch.sqrt(mix_re * mix_re + mix_im * mix_im + 1e-10)[:, None]
        err = ((est - ref) ** 2).mean((0, 2, 3, 4))
        power = (ref * ref).mean((0, 2, 3, 4))
        # A source missing from the whole batch would divide by nothing: it is weighed as if it
        # had a tenth of the sources' mean power.
        return (err / (power + 0.1 * power.mean() + 1e-8)).mean()
    return ((masks * mix_re[:, None] - re).abs() + (masks * mix_im[:, None] - im).abs()).mean()


@torch.no_grad()
def sdr(net, stems):
    """SDR (dB) per example and source on the spectra; NaN for a silent source."""
    re, im, mix_re, mix_im, masks = separate(net, stems)
    est_re, est_im = masks * mix_re[:, None], masks * mix_im[:, None]
    err = ((est_re - re) ** 2 + (est_im - im) ** 2).sum((2, 3, 4))
    ref = (re ** 2 + im ** 2).sum((2, 3, 4))
    result = 10 * torch.log10((ref + 1e-9) / (err + 1e-9))
    return torch.where(ref > 1e-3, result, torch.full_like(result, float("nan")))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--train", required=True)
    parser.add_argument("--valid", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--steps", type=int, default=500)
    parser.add_argument("--batch", type=int, default=8)
    parser.add_argument("--seconds", type=float, default=2.0)
    parser.add_argument("--lr", type=float, default=2e-3)
    parser.add_argument("--hidden", type=int, default=160)
    parser.add_argument("--blocks", type=int, default=4, help="dilated blocks across frames")
    parser.add_argument("--local", type=int, default=8, help="channels of the local path")
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--valid-every", type=int, default=50)
    parser.add_argument("--balanced", action=argparse.BooleanOptionalAction, default=True,
                        help="weigh the loss per source (default)")
    args = parser.parse_args()

    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    rng = np.random.default_rng(args.seed)
    train, valid = Songs(args.train), Songs(args.valid)
    length = int(args.seconds * SR)
    # A fixed validation set: the songs' own balance, five excerpts a song.
    valid_rng = np.random.default_rng(12345)
    valid_batch = batch(valid, valid_rng, 5 * len(valid.songs), length, 0.0)

    net = MaskNet(args.hidden, args.blocks, args.local)
    opt = torch.optim.Adam(net.parameters(), lr=args.lr)
    sched = torch.optim.lr_scheduler.OneCycleLR(opt, args.lr, total_steps=args.steps, pct_start=0.1)
    curve = []
    started = time.time()
    running = 0.0
    for step in range(1, args.steps + 1):
        net.train()
        value = loss(net, batch(train, rng, args.batch, length, 0.5), args.balanced)
        opt.zero_grad()
        value.backward()
        opt.step()
        sched.step()
        running += value.item()
        if step % args.valid_every == 0 or step == args.steps:
            net.eval()
            with torch.no_grad():
                sdrs = torch.cat([sdr(net, valid_batch[i:i + 8]) for i in range(0, len(valid_batch), 8)])
            mean = torch.nanmean(sdrs, 0).tolist()
            entry = {"step": step, "train_loss": running / args.valid_every,
                     "valid_sdr": dict(zip(["bass", "drums", "vocal", "other"], [round(v, 2) for v in mean])),
                     "minutes": round((time.time() - started) / 60, 1)}
            running = 0.0
            curve.append(entry)
            print(json.dumps(entry), flush=True)
            with open(args.log, "w") as f:
                json.dump(curve, f, indent=1)
            torch.save(net.state_dict(), args.out + ".pt")

    export(net, args.out)


def export(net, out):
    net.eval()
    model = Exported(net).eval()
    x = torch.randn(1, 2, 44100) * 0.1
    # The convolution transform must equal the training transform.
    with torch.no_grad():
        y = model(x)
        re, im = stft(x)
        masks = net(re, im)[:, :3, None]
        spec = torch.complex(masks * re[:, None], masks * im[:, None]).reshape(6, BINS, -1)
        ref = torch.istft(spec, N_FFT, HOP, window=window().float(), center=True, length=x.shape[-1])
        diff = (y.reshape(6, -1) - ref).abs().max().item()
        if diff > 1e-4:
            raise SystemExit(f"exported transform differs from training by {diff}")
    torch.onnx.export(model, x, out, opset_version=15, input_names=["mix"], output_names=["stems"],
                      do_constant_folding=False,
                      dynamic_axes={"mix": {2: "samples"}, "stems": {3: "samples"}})


if __name__ == "__main__":
    main()
