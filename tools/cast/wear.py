"""Hair, shoes and the pieces of clothing and kit the characters are dressed in."""
import math

from body import by_height, segment
from geometry import add, euler_matrix3


# -- hair ----------------------------------------------------------------------------------
def cap(b, c, radii, grow=1.1, hairline=0.3, side=0.78, low=-0.35, back=-0.9):
    hr = b.hr
    r = tuple(v * grow for v in radii)
    b.b.ellipsoid("hair", add(c, (0, 0.03 * hr, -0.03 * hr)), r, "head", segments=16, stacks=10,
                  keep=b.under_hair(r, hairline, side, low), lat_range=(back * 90, 90))
    # a fringe of three locks over the forehead
    for x, tilt in ((-0.4, 12), (0.0, 0), (0.4, -12)):
        p, n = b.surface(c, radii, x * hr, 0.42 * hr, 0.06 * hr)
        yaw = math.degrees(math.atan2(n[0], n[2]))
        b.b.box("hair", add(p, (0, -0.05 * hr, 0)), (0.42 * hr, 0.36 * hr, 0.09 * hr), "head",
                rotation=euler_matrix3(-20, yaw, tilt), taper=(0.35, 1.0))


def long_hair(b, c, radii, length=1.9, width=0.9):
    cap(b, c, radii, low=-0.1, side=0.7)
    hr = b.hr
    top = add(c, (0, 0.1 * hr, -0.45 * hr))
    bottom = add(c, (0, -length * hr, -0.62 * hr))
    # the long fall of hair down the back follows the head at the top and the back below, so a
    # bow bends it instead of swinging it out like a board
    neck_y = b.sk.pos("neck")[1]
    b.b.tube("hair", top, bottom, width * hr, 0.55 * width * hr,
             by_height([(neck_y - 0.02 * b.s, "chest"), (c[1] - 0.3 * hr, "head")]), sides=10,
             radii_z=(0.55 * hr, 0.22 * hr), rings_between=3)
    # side locks framing the face
    for sx in (1, -1):
        b.b.tube("hair", add(c, (sx * 0.8 * hr, 0.2 * hr, 0.1 * hr)),
                 add(c, (sx * 0.85 * hr, -1.0 * hr, 0.05 * hr)), 0.2 * hr, 0.1 * hr, "head",
                 sides=6, radii_z=(0.14 * hr, 0.08 * hr))


def ponytail(b, c, radii, tie="white"):
    cap(b, c, radii, low=-0.2)
    hr = b.hr
    root = add(c, (0, 0.55 * hr, -0.85 * hr))
    b.b.ellipsoid(tie, root, (0.22 * hr, 0.22 * hr, 0.18 * hr), "head", segments=8, stacks=5)
    mid = add(c, (0, 0.3 * hr, -1.35 * hr))
    end = add(c, (0, -1.5 * hr, -1.25 * hr))
    b.b.tube("hair", root, mid, 0.2 * hr, 0.3 * hr, "head", sides=8, rounded=(True, False))
    b.b.tube("hair", mid, end, 0.3 * hr, 0.06 * hr, "head", sides=8, rounded=(False, True),
             rings_between=2, bulge=0.15)


def twin_tails(b, c, radii, length=1.6, tie="white"):
    cap(b, c, radii, low=-0.2)
    hr = b.hr
    for sx in (1, -1):
        root = add(c, (sx * 0.75 * hr, 0.45 * hr, -0.35 * hr))
        b.b.ellipsoid(tie, root, (0.16 * hr, 0.16 * hr, 0.16 * hr), "head", segments=8, stacks=5)
        mid = add(c, (sx * 1.25 * hr, 0.1 * hr, -0.45 * hr))
        end = add(c, (sx * 1.2 * hr, -length * hr, -0.55 * hr))
        b.b.tube("hair", root, mid, 0.15 * hr, 0.26 * hr, "head", sides=8, rounded=(True, False))
        b.b.tube("hair", mid, end, 0.26 * hr, 0.05 * hr, "head", sides=8, rounded=(False, True),
                 rings_between=2, bulge=0.2)


def bob(b, c, radii):
    cap(b, c, radii, grow=1.16, hairline=0.32, side=0.72, low=-0.75, back=-0.75)


def bun(b, c, radii):
    cap(b, c, radii, grow=1.07, hairline=0.38, low=-0.15, back=-0.55)
    hr = b.hr
    b.b.ellipsoid("hair", add(c, (0, 0.75 * hr, -0.65 * hr)), (0.42 * hr, 0.38 * hr, 0.4 * hr),
                  "head", segments=10, stacks=6)
    b.b.torus("tie", add(c, (0, 0.55 * hr, -0.5 * hr)), 0.3 * hr, 0.05 * hr, "head",
              rotation=euler_matrix3(-55, 0, 0), segments=10)


def short_hair(b, c, radii):
    cap(b, c, radii, grow=1.1, hairline=0.4, side=0.82, low=-0.25, back=-0.6)
    hr = b.hr
    # a few tufts sticking out at the back and the crown
    for ang, el in ((150, 10), (-150, 10), (180, 30), (180, -5)):
        a = math.radians(ang)
        e = math.radians(el)
        d = (math.sin(a) * math.cos(e), math.sin(e), math.cos(a) * math.cos(e))
        base = add(c, tuple(v * hr * 0.95 for v in d))
        tip = add(c, tuple(v * hr * 1.25 for v in d))
        tip = add(tip, (0, -0.25 * hr, 0))
        b.b.tube("hair", base, tip, 0.3 * hr, 0.03 * hr, "head", sides=5, rounded=(False, False))


# -- shoes ---------------------------------------------------------------------------------
def loafer(b, side, ankle, mat="shoe"):
    s = b.s
    b.b.ellipsoid(mat, (ankle[0], 0.036 * s, ankle[2] + 0.035 * s),
                  (0.045 * s, 0.038 * s, 0.095 * s), "foot." + side, segments=8, stacks=5)


def sneaker(b, side, ankle):
    s = b.s
    b.b.ellipsoid("sneaker", (ankle[0], 0.048 * s, ankle[2] + 0.035 * s),
                  (0.055 * s, 0.05 * s, 0.11 * s), "foot." + side, segments=10, stacks=6)
    b.b.box("sole", (ankle[0], 0.012 * s, ankle[2] + 0.035 * s), (0.1 * s, 0.024 * s, 0.2 * s),
            "foot." + side, taper=(0.95, 0.97))
    sx = 1 if side == "L" else -1
    b.b.box("sole", (ankle[0] + sx * 0.045 * s, 0.05 * s, ankle[2] + 0.03 * s),
            (0.02 * s, 0.025 * s, 0.12 * s), "foot." + side, rotation=euler_matrix3(20, 0, 0))


def heel(b, side, ankle):
    s = b.s
    b.b.ellipsoid("shoe", (ankle[0], 0.045 * s, ankle[2] + 0.04 * s),
                  (0.04 * s, 0.035 * s, 0.09 * s), "foot." + side, segments=8, stacks=5,
                  rotation=euler_matrix3(12, 0, 0))
    b.b.box("shoe", (ankle[0], 0.025 * s, ankle[2] - 0.03 * s), (0.025 * s, 0.05 * s, 0.025 * s),
            "foot." + side)


def sandal(b, side, ankle):
    s = b.s
    b.b.ellipsoid("skin", (ankle[0], 0.03 * s, ankle[2] + 0.04 * s),
                  (0.04 * s, 0.03 * s, 0.09 * s), "foot." + side, segments=8, stacks=5)
    b.b.box("sole", (ankle[0], 0.006 * s, ankle[2] + 0.04 * s), (0.09 * s, 0.012 * s, 0.21 * s),
            "foot." + side)
    b.b.box("sole", (ankle[0], 0.035 * s, ankle[2] + 0.07 * s), (0.085 * s, 0.015 * s, 0.02 * s),
            "foot." + side)


# -- clothes -------------------------------------------------------------------------------
def skirt(mat, top=0.95, hem=0.64, flare=0.1, pleats=True):
    def build(b):
        s = b.s
        y0, y1 = top * s, hem * s
        rx, rz, cz = b.at(y0)
        secs = []
        n = 4
        for k in range(n + 1):
            t = k / n
            y = y0 + (y1 - y0) * t
            bx, bz, bcz = b.at(y) if y > 0.78 * s else b.at(0.84 * s)
            g = flare * s * t
            secs.append((y, max(bx, rx) + 0.012 * s + g, max(bz, rz) + 0.012 * s + g * 0.85,
                         0.0, bcz))
        reach = 0.1 * s

        def bind(p):
            # the hem follows the thighs a little, so a stride does not push a leg through it
            t = max(0.0, min(1.0, (y0 - p[1]) / (y0 - y1)))
            share = 0.3 * t
            left = 0.5 + 0.5 * max(-1.0, min(1.0, p[0] / reach))
            return {"hips": 1.0 - share, "thigh.L": share * left, "thigh.R": share * (1 - left)}

        b.b.loft_y(mat, list(reversed(secs)), bind, segments=16 if pleats else 12,
                   cap_start=False, cap_end=False)

    return build


def shorts(mat, hem=0.7):
    def build(b):
        s = b.s
        b.shell(mat, 0.76 * s, 0.9 * s, inflate=0.008 * s, rings=2, cap_start=True)
        for side in "LR":
            hip = add(b.sk.pos("thigh." + side), (0.0, 0.03 * s, 0.0))
            kn = b.sk.pos("shin." + side)
            t = (0.8 - hem) / 0.4
            end = add(hip, tuple((k - h) * t for k, h in zip(kn, hip)))
            bind = segment(b.sk, "thigh." + side, kn, parent="hips", blend=0.15)
            b.b.tube(mat, add(hip, (0, 0.02 * s, 0)), end, 0.078 * s, 0.07 * s, bind, sides=8,
                     rounded=(False, False))

    return build


def collar(mat):
    """A sailor collar: a square flap over the shoulders and the back."""

    def build(b):
        s = b.s
        y = 1.22 * s
        b.b.box(mat, (0, y, -0.06 * s), (0.26 * s, 0.12 * s, 0.03 * s), "chest",
                rotation=euler_matrix3(-15, 0, 0))
        for sx in (1, -1):
            b.b.box(mat, (sx * 0.07 * s, 1.2 * s, 0.06 * s), (0.09 * s, 0.12 * s, 0.03 * s),
                    "chest", rotation=euler_matrix3(25, 0, sx * 30))

    return build


def bow(mat, y=1.16, size=1.0):
    def build(b):
        s = b.s * size
        z = b.at(y * b.s)[1] + b.at(y * b.s)[2] + 0.015 * b.s
        c = (0, y * b.s, z)
        for sx in (1, -1):
            b.b.box(mat, add(c, (sx * 0.035 * s, 0, 0)), (0.06 * s, 0.05 * s, 0.02 * s), "chest",
                    rotation=euler_matrix3(0, 0, sx * 10), taper=(1.0, 1.0))
        b.b.box(mat, add(c, (0, -0.005 * s, 0.006 * s)), (0.022 * s, 0.03 * s, 0.02 * s), "chest")
        for sx in (1, -1):
            b.b.box(mat, add(c, (sx * 0.02 * s, -0.05 * s, -0.002 * s)),
                    (0.022 * s, 0.07 * s, 0.012 * s), "chest",
                    rotation=euler_matrix3(0, 0, sx * 15))

    return build


def chest_number(mat, y=1.08, back=True):
    """A big block number on a sports vest, front (and back)."""

    def build(b):
        s = b.s
        rx, rz, cz = b.at(y * s)
        for sgn in ((1, -1) if back else (1,)):
            z = sgn * (rz + 0.004 * s) + cz
            c = (0, y * s, z)
            # a "1": one upright and a little flag
            b.b.box(mat, c, (0.025 * s, 0.1 * s, 0.01 * s), "chest")
            b.b.box(mat, add(c, (0.012 * s, 0.04 * s, 0)), (0.035 * s, 0.02 * s, 0.01 * s),
                    "chest", rotation=euler_matrix3(0, 0, -30))
        # side stripes down the vest
        for sx in (1, -1):
            b.b.box(mat, (sx * (rx + 0.002 * s), (y - 0.02) * s, cz), (0.01 * s, 0.2 * s, 0.03 * s),
                    "chest")

    return build


def headband(mat):
    def build(b):
        c = b.head_centre()
        hr = b.hr
        b.b.torus(mat, add(c, (0, 0.4 * hr, -0.02 * hr)), 1.04 * hr, 0.07 * hr, "head",
                  rotation=euler_matrix3(90 - 12, 0, 0), segments=16, sides=4)

    return build


def satchel(body_mat="bag", strap_mat="strap"):
    """A school satchel on the left hip, its strap across the chest from the right shoulder."""

    def build(b):
        s = b.s
        b.b.box(body_mat, (0.17 * s, 0.84 * s, 0.0), (0.06 * s, 0.2 * s, 0.26 * s), "hips",
                rotation=euler_matrix3(0, 0, 6))
        b.b.box(strap_mat, (0.205 * s, 0.9 * s, 0.0), (0.012 * s, 0.08 * s, 0.2 * s), "hips")
        # strap: front and back diagonals, chest bound
        for sgn in (1, -1):
            rx, rz, cz = b.at(1.07 * s)
            z = sgn * (rz + 0.01 * s) + cz
            b.b.box(strap_mat, (0.01 * s, 1.07 * s, z), (0.03 * s, 0.4 * s, 0.008 * s),
                    by_height([(0.9 * s, "hips"), (1.0 * s, "spine"), (1.15 * s, "chest")]),
                    rotation=euler_matrix3(0, 0, -sgn * 0 + 38))
        b.b.box(strap_mat, (-0.11 * s, 1.23 * s, 0.0), (0.05 * s, 0.012 * s, 0.16 * s), "chest")

    return build


def towel(mat="towel", stripe="stripe"):
    """A towel slung round the neck, its ends hanging down the front."""

    def build(b):
        s = b.s
        y = 1.27 * s
        b.b.torus(mat, (0, y, -0.005 * s), 0.085 * s, 0.028 * s, "chest",
                  rotation=euler_matrix3(90 + 8, 0, 0), segments=12, sides=5)
        for sx in (1, -1):
            top = (sx * 0.07 * s, 1.25 * s, 0.07 * s)
            b.b.box(mat, add(top, (0, -0.12 * s, 0.01 * s)), (0.07 * s, 0.26 * s, 0.025 * s),
                    "chest", rotation=euler_matrix3(-10, 0, sx * 6))
            b.b.box(stripe, add(top, (0, -0.22 * s, 0.026 * s)), (0.072 * s, 0.03 * s, 0.01 * s),
                    "chest", rotation=euler_matrix3(-10, 0, sx * 6))

    return build


def bikini_top(mat):
    def build(b):
        s = b.s
        b.shell(mat, 1.07 * s, 1.15 * s, inflate=0.006 * s, rings=2)
        rx, rz, cz = b.at(1.11 * s)
        for sx in (1, -1):
            b.b.ellipsoid(mat, (sx * 0.05 * s, 1.11 * s, rz + cz - 0.012 * s),
                          (0.05 * s, 0.045 * s, 0.03 * s), "chest", segments=8, stacks=5)
            b.b.box(mat, (sx * 0.06 * s, 1.2 * s, 0.03 * s), (0.012 * s, 0.13 * s, 0.012 * s),
                    "chest", rotation=euler_matrix3(25, 0, sx * 20))

    return build


def jacket_lapels(mat):
    def build(b):
        s = b.s
        rx, rz, cz = b.at(1.15 * s)
        for sx in (1, -1):
            b.b.box(mat, (sx * 0.04 * s, 1.18 * s, rz + cz + 0.002 * s),
                    (0.032 * s, 0.13 * s, 0.01 * s), "chest", rotation=euler_matrix3(0, 0, -sx * 22))

    return build


def pointer(mat="pointer"):
    """The teacher's pointer stick, held in the right fist."""

    def build(b):
        s = b.s
        wr = b.sk.pos("hand.R")
        p0 = add(wr, (0, -0.05 * s, -0.05 * s))
        p1 = add(wr, (0, -0.35 * s, 0.32 * s))
        b.b.tube(mat, p0, p1, 0.008 * s, 0.005 * s, "hand.R", sides=5)

    return build


def whistle(mat="whistle", cord="cord"):
    def build(b):
        s = b.s
        rx, rz, cz = b.at(1.12 * s)
        b.b.ellipsoid(mat, (0, 1.1 * s, rz + cz + 0.02 * s), (0.015 * s, 0.012 * s, 0.025 * s),
                      "chest", segments=6, stacks=4)
        for sx in (1, -1):
            b.b.box(cord, (sx * 0.04 * s, 1.19 * s, rz * 0.8 + cz), (0.005 * s, 0.17 * s, 0.005 * s),
                    "chest", rotation=euler_matrix3(20, 0, -sx * 25))

    return build


def cape(mat):
    """A short cape from the shoulders, for the special uniform."""

    def build(b):
        s = b.s
        secs = []
        for k, y in enumerate((1.27, 1.15, 1.0, 0.88)):
            rx, rz, cz = b.at(max(0.9, y) * s)
            g = 0.02 + 0.05 * k
            secs.append((y * s, rx + g * s + 0.02 * s, rz + g * s * 0.8 + 0.02 * s, 0.0, cz))
        b.b.loft_y(mat, list(reversed(secs)), b.torso_bind, segments=14, cap_start=False,
                   cap_end=False,
                   keep=lambda p: p[2] < 0.02 * s)

    return build


def belt(mat, y=0.93):
    def build(b):
        b.shell(mat, (y - 0.018) * b.s, (y + 0.018) * b.s, inflate=0.007 * b.s, rings=1)

    return build


def glasses_on_face(mat):
    """Glasses built into a head (the nerds'): the wardrobe's shape with heavier frames, so they
    still show when the student is a few dozen pixels tall."""

    def build(b):
        glasses_shape(b.b, b.hr, b.head_centre(), mat, "head", frame=0.07)

    return build


def glasses_shape(builder, hr, c, mat, bind, frame=0.04):
    """Round frames in front of the eyes at head size hr; c is the head's centre."""
    front = c[2] + 0.97 * hr
    ey = c[1] - 0.1 * hr
    for sx in (1, -1):
        cx = c[0] + sx * 0.37 * hr
        builder.torus(mat, (cx, ey, front), 0.27 * hr, frame * hr, bind, segments=12, sides=4)
        builder.box(mat, (c[0] + sx * 0.95 * hr, ey + 0.02 * hr, c[2] + 0.45 * hr),
                    (0.05 * hr, 0.05 * hr, 1.05 * hr), bind, rotation=euler_matrix3(-4, sx * 6, 0))
    builder.box(mat, (c[0], ey + 0.06 * hr, front + 0.01 * hr), (0.22 * hr, 0.05 * hr, 0.05 * hr),
                bind)

