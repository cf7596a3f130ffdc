#!/usr/bin/python3
"""Synthesises the metronome's fourteen click sounds into resources/sounds/metronome/.

Each click answers one MIDI note n (1..14) and the metronome plays it n semitones above the pitch it
was recorded at, so every click is written slowed down by 2^(n/12): it sounds as designed when played.
Mono, 16-bit, 44.1 kHz. Deterministic: the noise comes from one fixed seed.

    tools/sounds/make_clicks.py [output folder]
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 44100
PEAK = 0.5  # the metronome adds clicks with gain 2 x pan gain; centred this peaks near 0.7


def decay(t, tau):
    return math.exp(-t / tau)


def partials(freqs_amps, tau, attack=0.0005):
    def f(t, noise):
        env = min(1.0, t / attack) * decay(t, tau)
        return env * sum(a * math.sin(2 * math.pi * fr * t) for fr, a in freqs_amps)
    return f


def clave(freq):
    return partials([(freq, 1.0), (freq * 2.76, 0.15)], 0.030)


def snap(t, noise):
    return decay(t, 0.012) * (0.8 * noise + 0.4 * math.sin(2 * math.pi * 1300 * t))


def tambourine(t, noise):
    jingles = sum(math.sin(2 * math.pi * fr * t) for fr in (5300, 6750, 8100, 9420))
    return min(1.0, t / 0.002) * decay(t, 0.090) * (0.6 * noise + 0.1 * jingles)


def stick(freq):
    def f(t, noise):
        return decay(t, 0.014) * (0.5 * noise * decay(t, 0.003) + math.sin(2 * math.pi * freq * t))
    return f


def thud(t, noise):
    # 130 Hz falling to 70 Hz: a falling pitch reads as a soft drum.
    phase = 2 * math.pi * (70 * t + 60 * 0.02 * (1 - decay(t, 0.02)))
    return min(1.0, t / 0.001) * decay(t, 0.080) * math.sin(phase)


def blip(freq):
    def f(t, noise):
        return min(1.0, t / 0.002) * decay(t, 0.025) * math.sin(2 * math.pi * freq * t)
    return f


def pop(start):
    def f(t, noise):
        # Exponential sweep down an octave in 30 ms.
        k = math.log(2) / 0.030
        phase = 2 * math.pi * start * (1 - math.exp(-k * t)) / k
        return min(1.0, t / 0.001) * decay(t, 0.030) * math.sin(phase)
    return f


def click(t, noise):
    return decay(t, 0.0008) * (0.7 * noise + 0.6 * math.sin(2 * math.pi * 3000 * t))


def soft_click(t, noise):
    return decay(t, 0.004) * math.sin(2 * math.pi * 1000 * t) * min(1.0, t / 0.0015)


# note, file name, synthesis, length in seconds as heard
CLICKS = [
    (1, "clave_lo", clave(1900), 0.15),
    (2, "clave_hi", clave(2500), 0.15),
    (3, "snap", snap, 0.08),
    (4, "tambourine", tambourine, 0.35),
    (5, "stick_lo", stick(1100), 0.10),
    (6, "stick_hi", stick(1600), 0.10),
    (7, "block", partials([(820, 1.0), (2150, 0.35)], 0.040), 0.18),
    (8, "thud", thud, 0.35),
    (9, "blip_lo", blip(880), 0.15),
    (10, "blip_hi", blip(1760), 0.15),
    (11, "pop_lo", pop(600), 0.15),
    (12, "pop_hi", pop(1200), 0.15),
    (13, "click", click, 0.03),
    (14, "soft_click", soft_click, 0.05),
]


def render(note, synth, seconds, rng):
    slow = 2 ** (note / 12)
    count = int(seconds * slow * RATE)
    # Noise is drawn per heard sample, then held: the slowed copy keeps the same noise.
    heard = int(seconds * RATE) + 2
    noise = [rng.uniform(-1, 1) for _ in range(heard)]
    samples = []
    for k in range(count):
        t = k / (RATE * slow)
        samples.append(synth(t, noise[min(heard - 1, int(t * RATE))]))
    # A short fade keeps the end free of a step.
    fade = min(count, int(0.005 * slow * RATE))
    for i in range(fade):
        samples[count - fade + i] *= 1 - (i + 1) / fade
    peak = max(abs(s) for s in samples) or 1.0
    return [s * PEAK / peak for s in samples]


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "sounds", "metronome")
    os.makedirs(out, exist_ok=True)
    rng = random.Random(20261214)
    for note, name, synth, seconds in CLICKS:
        samples = render(note, synth, seconds, rng)
        with wave.open(os.path.join(out, "click%02d_%s.wav" % (note, name)), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(b"".join(struct.pack("<h", int(round(s * 32767))) for s in samples))


if __name__ == "__main__":
    main()
