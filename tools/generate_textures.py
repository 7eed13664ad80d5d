#!/usr/bin/env python3
"""Writes the school's surface textures into assets/textures/ as PNG files.

Every texture is drawn here from a fixed seed, so running it again writes the same bytes; the
PNGs are committed, and neither the build nor the tests run this. The renderer lays a texture over
a surface in world space, one repeat every `tile` metres (the scene's MeshRenderer "tile"), and
multiplies it by the shape's colour, so the textures are near white where a room's colour should
show through (the painted walls) and in their own colours elsewhere.

    tools/generate_textures.py            # rewrite assets/textures/*.png
    tools/generate_textures.py --check    # exit 1 when a file differs from what this writes

Textures (128 x 128 pixels, top row first; on walls the top row is at the floor):

    wood.png         warm planks, staggered joints (classroom and staff room floors; 2 m a repeat)
    gym_wood.png     light sports floor boards (the gym; 2 m)
    tiles.png        cream floor tiles with grey grout (corridors, computer room; 1.2 m)
    pool_tiles.png   small blue tiles with white grout (the pool hall's floor and rim; 1 m)
    water.png        blue water with lighter ripples (the pool; 3 m)
    wall.png         white paint with a faint roller texture over a dark skirting board at the
                     floor (every wall; 3 m, the wall's height)
    grass.png        mown grass in two shades of stripes (the sports field; 4 m)
    paving.png       grey paving slabs (the yard outside; 2 m)
"""
import argparse
import math
import os
import random
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "assets", "textures")
SIZE = 128


def png(width, height, rows):
    """RGB rows (lists of (r, g, b) 0..255) as the bytes of a PNG file."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def clamp(v):
    return max(0, min(255, int(round(v))))


def image(fn):
    return [[tuple(clamp(c) for c in fn(x, y)) for x in range(SIZE)] for y in range(SIZE)]


def noise_field(seed, cells):
    """Smooth value noise that wraps around the texture's edges (so repeats show no seam)."""
    rnd = random.Random(seed)
    grid = [[rnd.random() for _ in range(cells)] for _ in range(cells)]

    def at(x, y):
        fx, fy = x * cells / SIZE, y * cells / SIZE
        x0, y0 = int(fx) % cells, int(fy) % cells
        x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
        tx, ty = fx - int(fx), fy - int(fy)
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        top = grid[y0][x0] * (1 - tx) + grid[y0][x1] * tx
        bottom = grid[y1][x0] * (1 - tx) + grid[y1][x1] * tx
        return top * (1 - ty) + bottom * ty
    return at


def planks(seed, base, spread, rows_of_planks):
    rnd = random.Random(seed)
    plank_h = SIZE // rows_of_planks
    shade = [rnd.uniform(-spread, spread) for _ in range(rows_of_planks * 2)]
    offsets = [rnd.randrange(SIZE) for _ in range(rows_of_planks)]
    grain = noise_field(seed + 1, 32)

    def fn(x, y):
        row = y // plank_h
        joint = (x + offsets[row]) % SIZE
        piece = 0 if joint < SIZE // 2 else 1
        s = shade[row * 2 + piece]
        g = (grain(x * 4 % SIZE, y) - 0.5) * 18
        edge = y % plank_h == 0 or joint in (0, SIZE // 2)
        k = 0.72 if edge else 1.0
        return tuple((c + s + g) * k for c in base)
    return image(fn)


def tiles(seed, base, grout, count, spread, grout_px=2):
    rnd = random.Random(seed)
    step = SIZE // count
    shade = [[rnd.uniform(-spread, spread) for _ in range(count)] for _ in range(count)]
    speck = noise_field(seed + 3, 64)

    def fn(x, y):
        if x % step < grout_px or y % step < grout_px:
            return grout
        s = shade[y // step][x // step] + (speck(x, y) - 0.5) * 8
        return tuple(c + s for c in base)
    return image(fn)


def water():
    a, b = noise_field(21, 8), noise_field(22, 16)

    def fn(x, y):
        v = a(x, y) * 0.6 + b(x, y) * 0.4
        ripple = max(0.0, 1 - abs(v - 0.5) * 14) * 55
        return (40 + ripple, 120 + ripple, 220 + ripple * 0.5)
    return image(fn)


def wall():
    roller = noise_field(31, 32)
    skirting = SIZE * 0.15 / 3  # 15 cm of a 3 m wall

    def fn(x, y):
        if y < skirting:
            return (92, 70, 52) if y < skirting - 1 else (70, 52, 40)
        v = 245 + (roller(x, y) - 0.5) * 14
        return (v, v, v)
    return image(fn)


def grass():
    n = noise_field(41, 32)

    def fn(x, y):
        stripe = 8 if (y // (SIZE // 4)) % 2 == 0 else -8
        v = (n(x, y) - 0.5) * 26 + stripe
        return (86 + v * 0.6, 160 + v, 72 + v * 0.5)
    return image(fn)


TEXTURES = {
    "wood.png": lambda: planks(1, (196, 142, 88), 16, 8),
    "gym_wood.png": lambda: planks(2, (226, 182, 122), 10, 16),
    "tiles.png": lambda: tiles(3, (236, 230, 214), (168, 164, 156), 4, 6),
    "pool_tiles.png": lambda: tiles(4, (86, 170, 226), (238, 246, 250), 8, 10),
    "water.png": water,
    "wall.png": wall,
    "grass.png": grass,
    "paving.png": lambda: tiles(5, (176, 174, 168), (128, 126, 122), 2, 10, 3),
}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--check", action="store_true", help="only tell whether the files are current")
    args = ap.parse_args()
    os.makedirs(OUT, exist_ok=True)
    stale = []
    for name, make in TEXTURES.items():
        data = png(SIZE, SIZE, make())
        path = os.path.join(OUT, name)
        old = open(path, "rb").read() if os.path.exists(path) else None
        if old == data:
            continue
        if args.check:
            stale.append(name)
            continue
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)
    if stale:
        print("not what tools/generate_textures.py writes: " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
