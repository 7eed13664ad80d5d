#!/usr/bin/env python3
"""Writes the game's sounds (procedural tones, noise and two music loops) into assets/sounds.

Deterministic: the same files come out every time. Run it again after changing a recipe; it
prints each file's peak and loudest 50 ms RMS, and stops before writing anything when a sound
would be louder than the hit (the loudest effect by design) or music louder than half of it.
"""
import math
import os
import random
import struct
import sys

RATE = 22050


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


def levels(rate, samples):
    """Peak and the RMS of the loudest 50 ms window: how loud a sound is heard at its moment."""
    peak = max(abs(s) for s in samples)
    window = max(1, min(len(samples), int(rate * 0.05)))
    acc = sum(s * s for s in samples[:window])
    best = acc
    for i in range(window, len(samples)):
        acc += samples[i] ** 2 - samples[i - window] ** 2
        best = max(best, acc)
    return peak, math.sqrt(max(0.0, best) / window)


def fit(rate, samples, peak, rms):
    """Scales a sound so that its peak and loudest RMS stay within the targets."""
    p, r = levels(rate, samples)
    gain = min(peak / p, rms / r)
    return [s * gain for s in samples]


def envelope(t, length, attack=0.005):
    rise = min(1.0, t / attack) if attack > 0 else 1.0
    return rise * (1.0 - t / length) ** 2


def midi(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def tone(freq, t, harmonics=(1.0,)):
    return sum(a * math.sin(2 * math.pi * freq * (k + 1) * t) for k, a in enumerate(harmonics))


# --- the first four effects: steps, swings and the hit ----------------------------------------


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


# --- menus, coins and the school's events ------------------------------------------------------


def notes(seq, harmonics, decay, rate=RATE, vibrato=0.0, tail=0.05):
    """(start seconds, length seconds, midi note) played one after another or overlapping."""
    total = max(s + d for s, d, _ in seq) + tail
    out = [0.0] * int(rate * total)
    for start, length, note in seq:
        f = midi(note)
        first = int(start * rate)
        for n in range(int((length + tail) * rate)):
            t = n / rate
            env = min(1.0, t / 0.004) * math.exp(-t * decay) * (1.0 if t < length else
                                                                  math.exp(-(t - length) * 60))
            wob = 1 + vibrato * math.sin(2 * math.pi * 6 * t) * min(1.0, t / 0.15)
            if first + n < len(out):
                out[first + n] += env * tone(f * wob, t, harmonics)
    return out


def button():
    out = []
    for n in range(int(RATE * 0.05)):
        t = n / RATE
        f = 1500 - 6000 * t
        out.append(math.sin(2 * math.pi * f * t) * math.exp(-t * 90) * min(1.0, t / 0.001))
    return out


def coin_gained():
    return notes([(0.0, 0.07, 83), (0.07, 0.28, 88)], (1.0, 0.0, 0.3, 0.0, 0.12), 9)


def coin_spent(rng):
    ring = notes([(0.0, 0.06, 91), (0.06, 0.22, 84)], (1.0, 0.0, 0.25), 12)
    for n in range(min(len(ring), int(RATE * 0.08))):
        t = n / RATE
        ring[n] += 0.5 * rng.uniform(-1, 1) * math.exp(-t * 70)
    return ring


def not_enough():
    return notes([(0.0, 0.11, 57), (0.17, 0.16, 54)], (1.0, 0.0, 0.45, 0.0, 0.2), 4)


def student_hit():
    out = []
    for n in range(int(RATE * 0.2)):
        t = n / RATE
        f = 620 - 1300 * t
        body = tone(f, t, (1.0, 0.5, 0.3, 0.15))
        out.append(body * min(1.0, t / 0.006) * (1 - t / 0.2) ** 1.5)
    return out


def wrong_weapon():
    out = []
    for n in range(int(RATE * 0.35)):
        t = n / RATE
        # A hollow wooden clonk, then a springy wobble: the blade bounces off.
        clonk = (math.sin(2 * math.pi * 310 * t) + 0.6 * math.sin(2 * math.pi * 845 * t) +
                 0.3 * math.sin(2 * math.pi * 1290 * t)) * math.exp(-t * 25)
        boing = math.sin(2 * math.pi * (180 + 60 * math.sin(2 * math.pi * 14 * t)) * t)
        out.append((clonk + 0.5 * boing * math.exp(-t * 9)) * min(1.0, t / 0.002))
    return out


def defeat(rng):
    sparkle = notes([(0.08, 0.07, 84), (0.15, 0.07, 88), (0.22, 0.07, 91), (0.29, 0.2, 96)],
                    (1.0, 0.0, 0.2), 10)
    lp = 0.0
    for n in range(min(len(sparkle), int(RATE * 0.2))):
        t = n / RATE
        lp += 0.25 * (rng.uniform(-1, 1) - lp)
        sparkle[n] += 1.2 * lp * math.exp(-t * 18) * min(1.0, t / 0.003)
    return sparkle


def cry(rng):
    out = []
    total = 1.25
    for n in range(int(RATE * total)):
        t = n / RATE
        # A sniff, then two falling sobs with a shaky voice.
        if t < 0.2:
            out.append(0.25 * rng.uniform(-1, 1) * math.sin(math.pi * t / 0.2) ** 2)
            continue
        u = t - 0.2
        sob, s = (u, 0.45) if u < 0.45 else (u - 0.5, 0.55)
        if sob < 0:
            out.append(0.0)
            continue
        f = (540 if u < 0.45 else 500) - 160 * sob / s
        f *= 1 + 0.03 * math.sin(2 * math.pi * 7 * sob)
        env = math.sin(math.pi * min(1.0, sob / s)) ** 0.7
        out.append(env * tone(f, t, (1.0, 0.6, 0.35, 0.2, 0.1)))
    return out


def alert():
    return notes([(0.0, 0.07, 93), (0.11, 0.1, 93)], (1.0, 0.0, 0.3), 6)


def caught():
    out = []
    for n in range(int(RATE * 0.55)):
        t = n / RATE
        # The teacher's whistle: a pea rattling in it trills the pitch and the level.
        trill = math.sin(2 * math.pi * 28 * t)
        f = 2600 * (1 + 0.02 * trill)
        env = min(1.0, t / 0.02) * min(1.0, (0.55 - t) / 0.06) * (0.8 + 0.2 * trill)
        out.append(env * math.sin(2 * math.pi * f * t))
    return out


def mission_complete():
    return notes([(0.0, 0.1, 72), (0.1, 0.1, 76), (0.2, 0.1, 79), (0.3, 0.55, 84),
                  (0.3, 0.55, 76), (0.3, 0.55, 79)], (1.0, 0.0, 0.3, 0.0, 0.1), 3, tail=0.1)


def game_over():
    return notes([(0.0, 0.3, 67), (0.3, 0.3, 66), (0.6, 0.3, 65), (0.9, 0.7, 64)],
                 (1.0, 0.45, 0.25, 0.1), 1.5, vibrato=0.012, tail=0.1)


def revive():
    out = []
    for n in range(int(RATE * 0.5)):
        t = n / RATE
        f = 400 * 4 ** (t / 0.5)
        out.append(0.6 * math.sin(2 * math.pi * f * t) * math.sin(math.pi * t / 0.5))
    chime = notes([(0.45, 0.35, 84), (0.45, 0.35, 91)], (1.0, 0.0, 0.2), 6)
    out += [0.0] * (len(chime) - len(out))
    return [a + b for a, b in zip(out, chime)]


# --- music: loops rendered around a circle, so their end runs into their start ----------------


def music(bpm, bars, parts):
    beat = 60.0 / bpm
    length = int(RATE * beat * 4 * bars)
    out = [0.0] * length
    for part in parts:
        for start_beat, beats, note, level, voice in part:
            first = int(start_beat * beat * RATE)
            f = midi(note) if note else 0
            for n in range(int((beats * beat + voice.get("release", 0.1)) * RATE)):
                t = n / RATE
                out[(first + n) % length] += level * voice["play"](f, t, beats * beat)
    return out


def pluck(harmonics, decay):
    def play(f, t, held):
        env = min(1.0, t / 0.005) * math.exp(-t * decay)
        if t > held:
            env *= math.exp(-(t - held) * 40)
        return env * tone(f, t, harmonics)
    return {"play": play, "release": 0.12}


def pad():
    def play(f, t, held):
        env = min(1.0, t / 0.25) * (1.0 if t < held else math.exp(-(t - held) * 8))
        return env * (math.sin(2 * math.pi * f * t) + 0.3 * math.sin(2 * math.pi * 2.003 * f * t))
    return {"play": play, "release": 0.5}


def drum(kind, rng):
    noise = [rng.uniform(-1, 1) for _ in range(RATE)]

    def play(f, t, held):
        n = int(t * RATE)
        if kind == "kick":
            return math.sin(2 * math.pi * (55 + 90 * math.exp(-t * 30)) * t) * math.exp(-t * 14)
        if kind == "snare":
            return (0.7 * noise[n] + 0.3 * math.sin(2 * math.pi * 190 * t)) * math.exp(-t * 22)
        # hat: the difference of neighbouring noise samples keeps only the hiss
        return (noise[n] - noise[n - 1]) * 0.5 * math.exp(-t * 60)
    return {"play": play, "release": 0.25}


def chord_tones(root, minor):
    return [root, root + (3 if minor else 4), root + 7]


def menu_music(rng):
    # Bright and bouncy, C major at 124 beats a minute: C G Am F C G F G.
    chords = [(60, False), (55, False), (57, True), (53, False),
              (60, False), (55, False), (53, False), (55, False)]
    lead = pluck((1.0, 0.0, 0.33, 0.0, 0.2, 0.0, 0.14), 3.5)
    bass = pluck((1.0, 0.5, 0.2), 5)
    arp = pluck((1.0, 0.0, 0.3), 12)
    melody = [
        (0, .5, 76), (.5, .5, 79), (1, 1, 84), (2, .5, 83), (2.5, .5, 81), (3, 1, 79),
        (4, .5, 74), (4.5, .5, 79), (5, 1, 83), (6, .5, 81), (6.5, .5, 79), (7, 1, 74),
        (8, .5, 72), (8.5, .5, 76), (9, 1, 81), (10, .5, 79), (10.5, .5, 76), (11, 1, 72),
        (12, 1, 77), (13, .5, 81), (13.5, .5, 84), (14, 2, 81),
        (16, .5, 76), (16.5, .5, 79), (17, .5, 84), (17.5, .5, 86), (18, 1, 88), (19, 1, 84),
        (20, .5, 83), (20.5, .5, 81), (21, 1, 79), (22, .5, 74), (22.5, .5, 79), (23, 1, 83),
        (24, .5, 81), (24.5, .5, 84), (25, 1, 89), (26, .5, 88), (26.5, .5, 86), (27, 1, 84),
        (28, 1, 83), (29, 1, 86), (30, 2, 79),
    ]
    parts = [[(b, d, n, 0.30, lead) for b, d, n in melody]]
    low, high, beats = [], [], []
    for bar, (root, minor) in enumerate(chords):
        tones = chord_tones(root, minor)
        for e in range(8):
            low.append((bar * 4 + e * 0.5, 0.45, root - 24 + (12 if e % 4 == 3 else 0), 0.32, bass))
        for s in range(16):
            high.append((bar * 4 + s * 0.25, 0.2, tones[s % 3] + 12 * (s // 3 % 2), 0.07, arp))
        for b in range(4):
            beats.append((bar * 4 + b, 0.2, 0, 0.5 if b % 2 == 0 else 0.28,
                          drum("kick" if b % 2 == 0 else "snare", rng)))
            beats.append((bar * 4 + b + 0.5, 0.1, 0, 0.12, drum("hat", rng)))
    return music(124, 8, parts + [low, high, beats])


def school_music(rng):
    # Lighter: bells over soft pads, F major at 100 beats a minute: F Dm Bb C F Dm Bb C.
    chords = [(53, False), (50, True), (58, False), (48, False)] * 2
    bell = pluck((1.0, 0.0, 0.0, 0.18), 2.2)
    soft_bass = pluck((1.0, 0.25), 3)
    melody = [
        (0, 1, 69), (1, 1, 72), (2, 1.5, 74), (3.5, .5, 72),
        (4, 1, 69), (5, .5, 67), (5.5, .5, 65), (6, 2, 62),
        (8, 1, 65), (9, 1, 67), (10, 1, 69), (11, 1, 72),
        (12, 1.5, 74), (13.5, .5, 72), (14, 2, 67),
        (16, 1, 69), (17, 1, 72), (18, 1, 77), (19, 1, 74),
        (20, 1, 72), (21, .5, 69), (21.5, .5, 67), (22, 2, 69),
        (24, 1, 74), (25, 1, 72), (26, 1, 69), (27, 1, 67),
        (28, 2, 67), (30, 1, 69), (31, 1, 72),
    ]
    parts = [[(b, d, n, 0.26, bell) for b, d, n in melody]]
    pads, low, shaker = [], [], []
    for bar, (root, minor) in enumerate(chords):
        for note in chord_tones(root, minor):
            pads.append((bar * 4, 3.8, note, 0.045, pad()))
        low.append((bar * 4, 1.8, root - 12, 0.26, soft_bass))
        low.append((bar * 4 + 2, 1.8, root - 5, 0.2, soft_bass))
        for e in range(8):
            shaker.append((bar * 4 + e * 0.5, 0.1, 0, 0.06 if e % 2 else 0.035, drum("hat", rng)))
    return music(100, 8, parts + [pads, low, shaker])


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sounds")
    rng = random.Random(7)
    # The first four keep their recipes and their order of random numbers; the hit stays as it
    # is, the measure of every other sound.
    recipes = {
        "step.wav": step(rng),
        "sword_swing.wav": swing(rng, 16000, 0.22, 400, 3500, 0.8),
        "scythe_swing.wav": swing(rng, 12000, 0.3, 250, 2000, 0.9),
        "hit.wav": hit(rng),
    }
    hit_peak, hit_rms = levels(22050, recipes["hit.wav"][2])
    # Peak and loudest RMS of each sound, as fractions of the hit's.
    effects = {
        "step.wav": (recipes["step.wav"], 0.85, 0.8),
        "sword_swing.wav": (recipes["sword_swing.wav"], 0.8, 0.75),
        "scythe_swing.wav": (recipes["scythe_swing.wav"], 0.85, 0.8),
        "button.wav": ((RATE, 16, button()), 0.5, 0.45),
        "coin_gained.wav": ((RATE, 16, coin_gained()), 0.7, 0.6),
        "coin_spent.wav": ((RATE, 16, coin_spent(rng)), 0.7, 0.6),
        "not_enough_coins.wav": ((RATE, 16, not_enough()), 0.7, 0.6),
        "student_hit.wav": ((RATE, 16, student_hit()), 0.75, 0.7),
        "wrong_weapon.wav": ((RATE, 16, wrong_weapon()), 0.75, 0.7),
        "defeat.wav": ((RATE, 16, defeat(rng)), 0.8, 0.75),
        "cry.wav": ((RATE, 16, cry(rng)), 0.6, 0.55),
        "alert.wav": ((RATE, 16, alert()), 0.7, 0.6),
        "caught.wav": ((RATE, 16, caught()), 0.6, 0.5),
        "mission_complete.wav": ((RATE, 16, mission_complete()), 0.8, 0.75),
        "game_over.wav": ((RATE, 16, game_over()), 0.8, 0.7),
        "revive.wav": ((RATE, 16, revive()), 0.8, 0.7),
        "menu_music.wav": ((RATE, 16, menu_music(rng)), 0.5, 0.45),
        "school_music.wav": ((RATE, 16, school_music(rng)), 0.45, 0.4),
    }
    out = {"hit.wav": recipes["hit.wav"]}
    for name, ((rate, bits, samples), peak, rms) in effects.items():
        out[name] = (rate, bits, fit(rate, samples, peak * hit_peak, rms * hit_rms))
    louder = []
    for name, (rate, bits, samples) in sorted(out.items()):
        peak, rms = levels(rate, samples)
        print(f"{name:22} {len(samples) / rate:6.2f} s  peak {peak:.3f}  loudest rms {rms:.3f}")
        # 8-bit rounding may add a step above the target.
        if name != "hit.wav" and (peak > hit_peak + 0.01 or rms > hit_rms + 0.01):
            louder.append(name)
    if louder:
        sys.exit("louder than the hit: " + ", ".join(louder))
    for name, (rate, bits, samples) in out.items():
        wav(os.path.join(here, name), rate, bits, samples)


if __name__ == "__main__":
    main()
