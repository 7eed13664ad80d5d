#!/usr/bin/env python3
"""Writes the game's short sound effects (procedural tones and noise) into assets/sounds.

Deterministic: the same files come out every time. Run it again after changing a recipe.
"""
import math
import os
import random
import struct


def wav(path, rate, bits, samples):
    if bits == 8:
        data = bytes(max(0, min(255, int(round(s * 127 + 128)))) for s in samples)
    else:
        data = b"".join(struct.pack("<h", max(-32768, min(32767, int(round(s * 32767)))))
                        for s in samples)
    block = bits // 8
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * block, block, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def envelope(t, length, attack=0.005):
    rise = min(1.0, t / attack) if attack > 0 else 1.0
    return rise * (1.0 - t / length) ** 2


def step(rng):
    rate, length = 11025, 0.12
    out = []
    for n in range(int(rate * length)):
        t = n / rate
        thump = math.sin(2 * math.pi * (95 - 200 * t) * t)
        grit = rng.uniform(-1, 1) * 0.25
        out.append(0.8 * envelope(t, length) * (thump + grit))
    return rate, 8, out


def swing(rng, rate, length, low, high, gain):
    out, lp = [], 0.0
    for n in range(int(rate * length)):
        t = n / rate
        # A one-pole low-pass whose corner sweeps up and back down: the whoosh.
        corner = low + (high - low) * math.sin(math.pi * t / length)
        a = 1.0 - math.exp(-2 * math.pi * corner / rate)
        lp += a * (rng.uniform(-1, 1) - lp)
        out.append(gain * math.sin(math.pi * t / length) * lp * 3.0)
    return rate, 16, out


def hit(rng):
    rate, length = 22050, 0.15
    out = []
    for n in range(int(rate * length)):
        t = n / rate
        body = math.sin(2 * math.pi * 170 * t) * math.exp(-t * 30)
        crack = rng.uniform(-1, 1) * math.exp(-t * 60)
        out.append(0.7 * (body + 0.6 * crack) * min(1.0, t / 0.002))
    return rate, 16, out


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sounds")
    rng = random.Random(7)
    recipes = {
        "step.wav": step(rng),
        "sword_swing.wav": swing(rng, 16000, 0.22, 400, 3500, 0.8),
        "scythe_swing.wav": swing(rng, 12000, 0.3, 250, 2000, 0.9),
        "hit.wav": hit(rng),
    }
    for name, (rate, bits, samples) in recipes.items():
        wav(os.path.join(here, name), rate, bits, samples)


if __name__ == "__main__":
    main()
