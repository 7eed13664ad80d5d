"""Builds a character's body on the shared skeleton: torso, limbs, head with face and hair,
clothes and the small things that tell the clubs apart.

Every length is given for a 1.6 m character and scaled by the skeleton's factor; the head keeps
its own size (head_r), so the tall teacher has grown-up proportions and the girls large heads.
"""
import math

from geometry import ShapeBuilder, add, euler_matrix3, lerp, normalize, sub


# -- skin bindings -------------------------------------------------------------------------
def segment(sk, bone, end, parent=None, child=None, blend=0.2):
    """Weights along a limb from joint `bone` to point `end`: half shared with the parent at
    the start and with the child at the end, so bends do not open cracks."""
    p0 = sk.pos(bone)
    d = sub(end, p0)
    dd = max(1e-9, d[0] ** 2 + d[1] ** 2 + d[2] ** 2)

    def bind(p):
        v = sub(p, p0)
        t = (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / dd
        w = {bone: 1.0}
        if parent and t < blend:
            a = 0.5 * (1.0 - max(0.0, t) / blend)
            w = {bone: 1.0 - a, parent: a}
        elif child and t > 1.0 - blend:
            a = 0.5 * (1.0 - max(0.0, 1.0 - t) / blend)
            w = {bone: 1.0 - a, child: a}
        return w

    return bind


def by_height(controls):
    """controls: [(y, joint)] rising; weights blend linearly between neighbours."""

    def bind(p):
        y = p[1]
        if y <= controls[0][0]:
            return {controls[0][1]: 1.0}
        for (y0, j0), (y1, j1) in zip(controls, controls[1:]):
            if y <= y1:
                t = (y - y0) / (y1 - y0)
                return {j0: 1.0 - t, j1: t} if j0 != j1 else {j0: 1.0}
        return {controls[-1][1]: 1.0}

    return bind


# -- the body ------------------------------------------------------------------------------
class Body:
    def __init__(self, sk, figure, builder=None):
        self.sk = sk
        self.s = sk.s
        self.figure = figure
        self.b = builder or ShapeBuilder()
        self.hr = figure.get("head_r", 0.145)
        s = self.s
        # torso sections at 1.6 m: y, half width, half depth, depth offset
        bust = figure.get("bust", 1.0)
        self.profile = [
            (0.76, 0.128, 0.088, 0.0),
            (0.84, 0.13, 0.088, 0.0),
            (0.93, 0.108, 0.074, 0.0),
            (1.03, 0.118, 0.08, 0.004),
            (1.11, 0.132, 0.08 + 0.016 * bust, 0.01 * bust),
            (1.19, 0.145, 0.08, 0.0),
            (1.245, 0.125, 0.07, -0.005),
            (1.285, 0.045, 0.04, -0.005),
        ]
        w = figure.get("width", 1.0)
        self.profile = [(y * s, rx * s * w, rz * s * w, cz * s) for y, rx, rz, cz in self.profile]
        self.torso_bind = by_height([(0.84 * s, "hips"), (0.99 * s, "spine"), (1.15 * s, "chest"),
                                     (1.27 * s, "chest"), (1.31 * s, "neck")])

    def at(self, y):
        p = self.profile
        if y <= p[0][0]:
            return p[0][1:]
        for a, b in zip(p, p[1:]):
            if y <= b[0]:
                t = (y - a[0]) / (b[0] - a[0])
                return tuple(x + (z - x) * t for x, z in zip(a[1:], b[1:]))
        return p[-1][1:]

    def shell(self, mat, y0, y1, inflate=0.0, rings=3, cap_start=False, cap_end=False,
              segments=12, flare=0.0):
        secs = []
        for k in range(rings + 1):
            y = y0 + (y1 - y0) * k / rings
            rx, rz, cz = self.at(y)
            grow = flare * (1.0 - k / rings)
            secs.append((y, rx + inflate + grow, rz + inflate + grow * 0.8, 0.0, cz))
        self.b.loft_y(mat, secs, self.torso_bind, segments=segments, cap_start=cap_start,
                      cap_end=cap_end)

    # the parts ---------------------------------------------------------------------------
    def build(self):
        sp = self.figure
        s = self.s
        # torso: one shell per clothing band, bottom to top
        bands = sp["torso"]  # [(y_top at 1.6 m, material)], from the bottom (0.76)
        y = 0.76 * s
        for i, (top, mat) in enumerate(bands):
            yt = top * s
            self.shell(mat, y, yt, rings=max(1, int(round((yt - y) / (0.06 * s)))),
                       cap_start=(i == 0), cap_end=(i == len(bands) - 1))
            y = yt
        self.neck()
        self.arms()
        self.legs()
        self.head()
        for extra in sp.get("extras", []):
            extra(self)
        return self.b

    def neck(self):
        sk = self.sk
        n0 = sub(sk.pos("neck"), (0, 0.03 * self.s, 0.01 * self.s))
        n1 = add(sk.pos("head"), (0, 0.04 * self.s, 0.0))
        self.b.tube("skin", n0, n1, 0.036 * self.s, 0.034 * self.s,
                    by_height([(n0[1], "chest"), (sk.pos("neck")[1] + 0.02, "neck"),
                               (n1[1], "head")]), sides=8, rounded=(False, False))

    def arms(self):
        sk, s, sp = self.sk, self.s, self.figure
        thick = sp.get("arm", 1.0)
        for side in "LR":
            sh = sk.pos("upper_arm." + side)
            el = sk.pos("forearm." + side)
            wr = sk.pos("hand." + side)
            ua = segment(sk, "upper_arm." + side, el, parent="chest", child="forearm." + side)
            fa = segment(sk, "forearm." + side, wr, parent="upper_arm." + side,
                         child="hand." + side)
            upper, lower = sp["arms"]  # [(fraction, material, extra radius)] per segment
            self.limb(sh, el, 0.047 * s * thick, 0.038 * s * thick, upper, ua)
            self.limb(el, wr, 0.037 * s * thick, 0.03 * s * thick, lower, fa)
            hand = add(wr, (0.0, -0.045 * s, 0.006 * s))
            self.b.ellipsoid("skin", hand, (0.026 * s, 0.05 * s, 0.036 * s), "hand." + side,
                             segments=8, stacks=5)
            thumb = add(wr, ((0.012 if side == "L" else -0.012) * s, -0.03 * s, 0.03 * s))
            self.b.ellipsoid("skin", thumb, (0.012 * s, 0.024 * s, 0.012 * s), "hand." + side,
                             segments=6, stacks=4)

    def limb(self, p0, p1, r0, r1, pieces, bind):
        """pieces: [(end fraction, material, extra radius)] covering 0..1 in order."""
        t0 = 0.0
        for i, (t1, mat, extra) in enumerate(pieces):
            a = lerp(p0, p1, t0)
            b = lerp(p0, p1, t1)
            ra = r0 + (r1 - r0) * t0 + extra * self.s
            rb = r0 + (r1 - r0) * t1 + extra * self.s
            self.b.tube(mat, a, b, ra, rb, bind, sides=8,
                        rounded=(i == 0, i == len(pieces) - 1),
                        rings_between=max(1, int(round((t1 - t0) * 3))))
            t0 = t1

    def legs(self):
        sk, s, sp = self.sk, self.s, self.figure
        thick = sp.get("leg", 1.0)
        for side in "LR":
            hip = add(sk.pos("thigh." + side), (0.0, 0.03 * s, 0.0))
            kn = sk.pos("shin." + side)
            an = sk.pos("foot." + side)
            th = segment(sk, "thigh." + side, kn, parent="hips", child="shin." + side, blend=0.15)
            sh = segment(sk, "shin." + side, an, parent="thigh." + side, child="foot." + side,
                         blend=0.15)
            upper, lower = sp["legs"]
            self.limb(hip, kn, 0.074 * s * thick, 0.05 * s * thick, upper, th)
            self.limb(kn, add(an, (0, 0.01 * s, 0)), 0.049 * s * thick, 0.031 * s * thick,
                      lower, sh)
            sp["shoes"](self, side, an)

    def head_centre(self):
        return add(self.sk.pos("head"), (0.0, self.hr * 0.86, 0.008 * self.s))

    def head(self):
        sp = self.figure
        hr = self.hr
        c = self.head_centre()
        radii = (hr * 0.96, hr * 1.03, hr * 0.95)
        self.radii = radii
        # The face is lit as one soft surface turned to the front: its normals lean forward, so
        # a light from above does not darken the lower half into a beard.
        def face_light(p, n):
            front = (p[2] - c[2]) / hr
            if front <= -0.1:
                return n
            k = min(1.0, (front + 0.1) / 0.6) * 0.75
            return tuple(a * (1.0 - k) + b * k for a, b in zip(n, (0.0, 0.25, 0.97)))

        self.b.ellipsoid("skin", c, radii, "head", segments=14, stacks=10, bend=face_light)
        # chin and cheeks: a softer, narrower lower face
        self.b.ellipsoid("skin", add(c, (0, -hr * 0.42, hr * 0.28)), (hr * 0.62, hr * 0.5, hr * 0.6),
                         "head", segments=10, stacks=6, bend=face_light)
        # ears
        for sx in (1, -1):
            self.b.ellipsoid("skin", add(c, (sx * radii[0] * 0.97, -hr * 0.08, -hr * 0.02)),
                             (hr * 0.12, hr * 0.2, hr * 0.12), "head", segments=6, stacks=4)
        self.face(c, radii)
        sp["hair"](self, c, radii)

    def surface(self, c, radii, x, y, out=0.0):
        """A point on the head's front surface at (x, y) from the centre, pushed out by out."""
        rx, ry, rz = radii
        q = 1.0 - (x / rx) ** 2 - (y / ry) ** 2
        z = rz * math.sqrt(max(0.0, q))
        n = normalize((x / rx ** 2, y / ry ** 2, z / rz ** 2))
        return add(add(c, (x, y, z)), tuple(v * out for v in n)), n

    def face(self, c, radii):
        hr = self.hr
        eye_y = -0.1 * hr
        for sx in (1, -1):
            ex = sx * 0.36 * hr
            p, n = self.surface(c, radii, ex, eye_y, -0.012 * hr)
            yaw = math.degrees(math.atan2(n[0], n[2]))
            rot = euler_matrix3(0, yaw, 0)
            self.b.ellipsoid("eye", p, (0.17 * hr, 0.25 * hr, 0.09 * hr), "head",
                             rotation=rot, segments=10, stacks=6)
            hp, _ = self.surface(c, radii, ex + sx * 0.05 * hr, eye_y + 0.09 * hr, 0.03 * hr)
            self.b.ellipsoid("white", hp, (0.055 * hr, 0.06 * hr, 0.03 * hr), "head",
                             rotation=rot, segments=6, stacks=4)
            # brow
            bp, _ = self.surface(c, radii, ex, eye_y + 0.36 * hr, 0.008 * hr)
            tilt = -8 * sx
            self.b.box("brow", bp, (0.28 * hr, 0.045 * hr, 0.05 * hr), "head",
                       rotation=euler_matrix3(-15, yaw, tilt))
            # cheek blush
            if self.figure.get("blush", True):
                cp, cn = self.surface(c, radii, sx * 0.52 * hr, eye_y - 0.32 * hr, -0.01 * hr)
                self.b.ellipsoid("blush", cp, (0.12 * hr, 0.06 * hr, 0.04 * hr), "head",
                                 rotation=euler_matrix3(0, math.degrees(math.atan2(cn[0], cn[2])), 0),
                                 segments=6, stacks=4)
        mp, _ = self.surface(c, radii, 0.0, -0.5 * hr, -0.02 * hr)
        self.b.box("mouth", add(mp, (0, 0, 0.045 * hr)), (0.2 * hr, 0.045 * hr, 0.05 * hr),
                   "head", taper=(0.6, 1.0))

    def under_hair(self, radii, hairline=0.3, side=0.8, low=-0.35):
        """A keep() test for a hair cap: drops the face, leaves the sides and the back."""
        rx, ry, rz = radii

        def keep(p):
            x, y, z = p
            if z > 0.0 and y < hairline * ry and abs(x) < side * rx:
                return False
            if z > -0.2 * rz and y < low * ry:
                return False
            return True

        return keep
