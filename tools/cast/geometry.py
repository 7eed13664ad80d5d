"""Vectors, rotations and the low-poly shape builder the cast is made of.

Shapes are closed rings of points stitched into triangles (lofts, tubes, ellipsoids) or boxes.
Normals are the area-weighted average of the faces around each vertex, so curved parts shade
smoothly and boxes keep their hard edges (a box's faces do not share vertices).
"""
import math


# -- vectors -------------------------------------------------------------------------------
def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def normalize(a):
    n = length(a)
    return (0.0, 1.0, 0.0) if n < 1e-12 else scale(a, 1.0 / n)


def lerp(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


# -- rotations -----------------------------------------------------------------------------
# Quaternions are (x, y, z, w), as glTF stores them.
def quat_axis(axis, degrees):
    h = math.radians(degrees) * 0.5
    s = math.sin(h)
    ax = normalize(axis)
    return (ax[0] * s, ax[1] * s, ax[2] * s, math.cos(h))


def quat_mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz)


def quat_euler(rx, ry, rz):
    """Degrees; turns about x first, then y, then z (all in the parent's axes)."""
    q = quat_axis((1, 0, 0), rx)
    q = quat_mul(quat_axis((0, 1, 0), ry), q)
    return quat_mul(quat_axis((0, 0, 1), rz), q)


def quat_rotate(q, v):
    m = quat_matrix3(q)
    return mat3_apply(m, v)


def quat_matrix3(q):
    x, y, z, w = q
    return ((1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)),
            (2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)),
            (2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)))


def mat3_apply(m, v):
    return (m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2])


def euler_matrix3(rx, ry, rz):
    return quat_matrix3(quat_euler(rx, ry, rz))


def rigid_inverse_columns(q, t):
    """Inverse of the rigid transform (rotation q, then translation t) as a column-major 4x4."""
    r = quat_matrix3(q)
    rt = tuple(tuple(r[j][i] for j in range(3)) for i in range(3))  # transpose
    it = scale(mat3_apply(rt, t), -1.0)
    cols = []
    for c in range(3):
        cols.extend([rt[0][c], rt[1][c], rt[2][c], 0.0])
    cols.extend([it[0], it[1], it[2], 1.0])
    return cols


# -- shape builder -------------------------------------------------------------------------
class Part:
    """Triangles of one material, with a skin binding for every vertex."""

    def __init__(self, material):
        self.material = material
        self.positions = []
        self.normals = []
        self.binds = []  # per vertex: dict joint name -> weight
        self.indices = []


class ShapeBuilder:
    """detail < 1 builds a coarser copy for far away (the renderer's far level of detail): every
    ring count, segment and side count scaled by it (never below what keeps a shape closed and
    round enough), and ellipsoids smaller than `smallest` metres across their largest radius
    left out (a few pixels at that distance: the eyes' highlights, a thumb)."""

    def __init__(self, detail=1.0, smallest=0.0):
        self.parts = {}  # material -> Part, in insertion order
        self.triangles = 0
        self.detail = detail
        self.smallest = smallest

    def _n(self, count, least):
        if self.detail >= 1.0:
            return count
        return max(least, min(count, int(round(count * self.detail))))

    def _part(self, material):
        if material not in self.parts:
            self.parts[material] = Part(material)
        return self.parts[material]

    def _emit(self, material, points, tris, bind, flat=False, bend=None):
        """points: positions; tris: index triples into points (counter-clockwise from outside);
        bind: joint name, dict or function(position) -> dict; bend(position, normal) -> normal
        replaces the smooth normals where shading should not follow the shape."""
        part = self._part(material)
        if flat:
            for a, b, c in tris:
                n = normalize(cross(sub(points[b], points[a]), sub(points[c], points[a])))
                for i in (a, b, c):
                    part.indices.append(len(part.positions))
                    part.positions.append(points[i])
                    part.normals.append(n)
                    part.binds.append(_bind_at(bind, points[i]))
            self.triangles += len(tris)
            return
        acc = [(0.0, 0.0, 0.0)] * len(points)
        for a, b, c in tris:
            n = cross(sub(points[b], points[a]), sub(points[c], points[a]))
            for i in (a, b, c):
                acc[i] = add(acc[i], n)
        used = sorted({i for t in tris for i in t})
        remap = {}
        for i in used:
            remap[i] = len(part.positions)
            part.positions.append(points[i])
            n = normalize(acc[i])
            part.normals.append(normalize(bend(points[i], n)) if bend else n)
            part.binds.append(_bind_at(bind, points[i]))
        for t in tris:
            part.indices.extend(remap[i] for i in t)
        self.triangles += len(tris)

    def rings(self, material, rings, bind, cap_start=True, cap_end=True, keep=None):
        """rings: list of closed loops with the same number of points, from start to end. The
        loops wind counter-clockwise seen from the end (looking back towards the start)."""
        n = len(rings[0])
        points = [p for ring in rings for p in ring]
        tris = _strip(len(rings), n)
        if cap_start:
            centre = len(points)
            points.append(_centroid(rings[0]))
            tris.extend((centre, (i + 1) % n, i) for i in range(n))
        if cap_end:
            centre = len(points)
            points.append(_centroid(rings[-1]))
            base = (len(rings) - 1) * n
            tris.extend((centre, base + i, base + (i + 1) % n) for i in range(n))
        if keep is not None:
            tris = [t for t in tris if keep(_centroid([points[i] for i in t]))]
        self._emit(material, points, tris, bind)

    def ellipsoid(self, material, centre, radii, bind, segments=10, stacks=7, rotation=None,
                  keep=None, lat_range=(-90.0, 90.0), bend=None):
        """An ellipsoid (a sphere when the radii agree) about centre. keep(point in the shape's
        own unrotated frame, relative to centre) drops triangles, e.g. the face under the hair."""
        if max(abs(r) for r in radii) < self.smallest:
            return
        # A shape cut by keep() (a hair cap's face opening) keeps enough triangles for its edge
        # to follow the cut; a head or a hair cap is not to turn into a few flat facets.
        cut, big = keep is not None, max(abs(r) for r in radii) > 0.09
        segments = self._n(segments, 12 if cut else 9 if big else 5)
        stacks = self._n(stacks, 7 if cut else 6 if big else 3)
        lo, hi = lat_range
        rings_local = []
        for s in range(1, stacks):
            lat = math.radians(lo + (hi - lo) * s / stacks)
            ring = []
            for i in range(segments):
                lon = 2.0 * math.pi * i / segments
                # counter-clockwise seen from +y
                ring.append((radii[0] * math.cos(lat) * math.sin(lon), radii[1] * math.sin(lat),
                             radii[2] * math.cos(lat) * math.cos(lon)))
            rings_local.append(ring)
        bottom = (0.0, radii[1] * math.sin(math.radians(lo)), 0.0)
        top = (0.0, radii[1] * math.sin(math.radians(hi)), 0.0)
        n = segments
        points = [p for ring in rings_local for p in ring] + [bottom, top]
        tris = _strip(len(rings_local), n)
        ib, it = len(points) - 2, len(points) - 1
        last = (len(rings_local) - 1) * n
        tris.extend((ib, (i + 1) % n, i) for i in range(n))
        tris.extend((it, last + i, last + (i + 1) % n) for i in range(n))
        if keep is not None:
            tris = [t for t in tris if keep(_centroid([points[i] for i in t]))]
        m = rotation
        world = [add(centre, mat3_apply(m, p) if m else p) for p in points]
        self._emit(material, world, tris, bind, bend=bend)

    def tube(self, material, p0, p1, r0, r1, bind, sides=8, rounded=(True, True), radii_z=None,
             rings_between=1, bulge=0.0):
        """A tapered tube from p0 to p1, with hemispherical ends where rounded says so.
        radii_z: the radius across the second axis at each end (flattened limbs)."""
        sides = self._n(sides, 5)
        rings_between = self._n(rings_between, 0)
        cap_rings = (2, 1) if self.detail >= 1.0 else (1,)
        axis = normalize(sub(p1, p0))
        side = normalize(cross(axis, (0.0, 0.0, 1.0)) if abs(axis[2]) < 0.9
                         else cross(axis, (1.0, 0.0, 0.0)))
        other = cross(axis, side)
        rz0, rz1 = radii_z if radii_z else (r0, r1)
        profile = []  # (point on axis, radius a, radius b)
        if rounded[0]:
            for k in cap_rings:
                ang = math.radians(30 * k)
                profile.append((sub(p0, scale(axis, r0 * math.sin(ang) * 0.8)),
                                r0 * math.cos(ang), rz0 * math.cos(ang)))
        steps = rings_between + 1
        for k in range(steps + 1):
            t = k / steps
            b = 1.0 + bulge * math.sin(math.pi * t)
            profile.append((lerp(p0, p1, t), (r0 + (r1 - r0) * t) * b,
                            (rz0 + (rz1 - rz0) * t) * b))
        if rounded[1]:
            for k in reversed(cap_rings):
                ang = math.radians(30 * k)
                profile.append((add(p1, scale(axis, r1 * math.sin(ang) * 0.8)),
                                r1 * math.cos(ang), rz1 * math.cos(ang)))
        rings = []
        for c, ra, rb in profile:
            ring = []
            for i in range(sides):
                a = 2.0 * math.pi * i / sides
                ring.append(add(c, add(scale(side, ra * math.cos(a)), scale(other, rb * math.sin(a)))))
            rings.append(ring)
        self.rings(material, rings, bind)

    def loft_y(self, material, sections, bind, segments=12, cap_start=True, cap_end=True,
               keep=None):
        """A body of horizontal elliptical sections, bottom to top: (y, rx, rz, cx, cz).
        Optional sixth value: front flattening (0..1) that squares the front half."""
        segments = self._n(segments, 6)
        rings = []
        for sec in sections:
            y, rx, rz, cx, cz = sec[:5]
            ring = []
            for i in range(segments):
                a = 2.0 * math.pi * i / segments
                x, z = math.sin(a), math.cos(a)
                ring.append((cx + rx * x, y, cz + rz * z))
            rings.append(ring)
        self.rings(material, rings, bind, cap_start, cap_end, keep)

    def box(self, material, centre, size, bind, rotation=None, taper=(1.0, 1.0)):
        """A box with hard edges; taper scales the top face in x and in z (0 makes a ridge)."""
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        corners = []
        for y, tx, tz in ((-hy, 1.0, 1.0), (hy, taper[0], taper[1])):
            for x, z in ((-hx, -hz), (hx, -hz), (hx, hz), (-hx, hz)):
                corners.append((x * tx, y, z * tz))
        if rotation:
            corners = [mat3_apply(rotation, p) for p in corners]
        corners = [add(centre, p) for p in corners]
        quads = [(0, 1, 2, 3), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
        tris = []
        for a, b, c, d in quads:
            for t in ((a, b, c), (a, c, d)):
                n = cross(sub(corners[t[1]], corners[t[0]]), sub(corners[t[2]], corners[t[0]]))
                if length(n) < 1e-12:
                    continue  # a ridge folds this triangle flat
                mid = _centroid([corners[i] for i in t])
                tris.append(t if dot(n, sub(mid, centre)) > 0 else (t[0], t[2], t[1]))
        self._emit(material, corners, tris, bind, flat=True)

    def torus(self, material, centre, radius, thickness, bind, rotation=None, segments=12,
              sides=4, arc=360.0):
        """A ring in the local x-y plane (axis along z) before rotation."""
        segments = self._n(segments, 6)
        rings = []
        closed = arc >= 360.0
        count = segments if closed else segments + 1
        for i in range(count):
            a = math.radians(arc) * i / segments
            c = (radius * math.cos(a), radius * math.sin(a), 0.0)
            out = (math.cos(a), math.sin(a), 0.0)
            ring = []
            for k in range(sides):
                b = 2.0 * math.pi * k / sides
                ring.append(add(c, add(scale(out, thickness * math.cos(b)),
                                       (0.0, 0.0, -thickness * math.sin(b)))))
            rings.append(ring)
        if rotation:
            rings = [[mat3_apply(rotation, p) for p in r] for r in rings]
        rings = [[add(centre, p) for p in r] for r in rings]
        if closed:
            rings.append(rings[0])
        self.rings(material, rings, bind, cap_start=not closed, cap_end=not closed)


def _strip(count, n):
    """The triangles joining `count` consecutive rings of n points each (two per quad)."""
    tris = []
    for r in range(count - 1):
        for i in range(n):
            a = r * n + i
            b = r * n + (i + 1) % n
            c = (r + 1) * n + (i + 1) % n
            d = (r + 1) * n + i
            tris.append((a, b, c))
            tris.append((a, c, d))
    return tris


def _centroid(points):
    n = float(len(points))
    return (sum(p[0] for p in points) / n, sum(p[1] for p in points) / n,
            sum(p[2] for p in points) / n)


def _bind_at(bind, p):
    if isinstance(bind, str):
        return {bind: 1.0}
    if callable(bind):
        return bind(p)
    return dict(bind)
