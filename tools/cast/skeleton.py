"""The one humanoid skeleton every character shares, and the clip sampler.

Joints rest with no rotation except the hands (turned so that their +y, the line a held weapon's
blade follows, points forward out of the fist) and the two weapon sockets. A pose gives each
joint a turn in its parent's axes (degrees about x, then y, then z); with the body standing in
its rest pose those axes are the model's own: x to the character's left, y up, z forward.

Turn directions, for reading the clips: a negative x turn swings an arm or a thigh forward, a
positive x turn on a shin bends the knee, a negative x turn on a forearm bends the elbow; a
positive z turn lifts the left arm sideways (negative for the right); a positive y turn twists
towards the character's left.
"""
import math

from geometry import add, quat_axis, quat_euler, quat_mul, quat_rotate, rigid_inverse_columns

# name, parent, offset from the parent at 1.6 m (metres)
JOINTS = [
    ("root", None, (0.0, 0.0, 0.0)),
    ("hips", "root", (0.0, 0.84, 0.0)),
    ("spine", "hips", (0.0, 0.10, 0.0)),
    ("chest", "spine", (0.0, 0.16, 0.0)),
    ("neck", "chest", (0.0, 0.17, 0.0)),
    ("head", "neck", (0.0, 0.06, 0.0)),
    ("upper_arm.L", "chest", (0.165, 0.13, 0.0)),
    ("forearm.L", "upper_arm.L", (0.012, -0.25, 0.0)),
    ("hand.L", "forearm.L", (0.004, -0.22, 0.0)),
    ("upper_arm.R", "chest", (-0.165, 0.13, 0.0)),
    ("forearm.R", "upper_arm.R", (-0.012, -0.25, 0.0)),
    ("hand.R", "forearm.R", (-0.004, -0.22, 0.0)),
    ("thigh.L", "hips", (0.085, -0.06, 0.0)),
    ("shin.L", "thigh.L", (0.0, -0.36, 0.0)),
    ("foot.L", "shin.L", (0.0, -0.35, 0.0)),
    ("thigh.R", "hips", (-0.085, -0.06, 0.0)),
    ("shin.R", "thigh.R", (0.0, -0.36, 0.0)),
    ("foot.R", "shin.R", (0.0, -0.35, 0.0)),
    ("sheath.back", "chest", (0.07, 0.08, -0.15)),
    ("sheath.hip", "hips", (0.16, -0.02, 0.06)),
]

# Rest turns: the fists hold a blade pointing forward; the back socket holds it hilt up over the
# left shoulder, blade down to the right hip; the hip socket holds it on the left side, the hilt
# forward and the blade 30 degrees below level behind her, turned a little out from the leg.
REST_ROTATIONS = {
    "hand.L": quat_axis((1, 0, 0), 90.0),
    "hand.R": quat_axis((1, 0, 0), 90.0),
    "sheath.back": quat_axis((0, 0, 1), 150.0),
    "sheath.hip": quat_mul(quat_axis((0, 0, 1), 10.0), quat_axis((1, 0, 0), 240.0)),
}

JOINT_NAMES = [j[0] for j in JOINTS]


class Skeleton:
    def __init__(self, height):
        self.height = height
        self.s = height / 1.6
        self.local = {}
        self.rest = {}
        self.world = {}  # joint name -> (rotation, position) at rest
        for name, parent, offset in JOINTS:
            t = tuple(v * self.s for v in offset)
            q = REST_ROTATIONS.get(name, (0.0, 0.0, 0.0, 1.0))
            self.local[name] = t
            self.rest[name] = q
            if parent is None:
                self.world[name] = (q, t)
            else:
                pq, pt = self.world[parent]
                self.world[name] = (quat_mul(pq, q), add(pt, quat_rotate(pq, t)))

    def pos(self, name):
        return self.world[name][1]

    def inverse_binds(self):
        return [rigid_inverse_columns(*self.world[n]) for n in JOINT_NAMES]


# -- clips ---------------------------------------------------------------------------------
class Clip:
    """A clip as a function of phase (0..1) returning {joint: (rx, ry, rz)} and, under the key
    "hips.t", an offset of the hips in metres."""

    def __init__(self, name, length, loop, pose_at, fps=24):
        self.name, self.length, self.loop, self.pose_at, self.fps = name, length, loop, pose_at, fps


def smooth(t):
    return t * t * (3.0 - 2.0 * t)


def keyed(keys, loop=False):
    """keys: [(phase, pose)], phases rising from 0 to 1; a looping clip's last key is its
    first again, so it wraps without a jump. Eased between keys."""
    keys = sorted(keys, key=lambda k: k[0])
    if keys[0][0] > 0.0:
        keys.insert(0, (0.0, keys[-1][1] if loop else keys[0][1]))
    if keys[-1][0] < 1.0:
        keys.append((1.0, keys[0][1] if loop else keys[-1][1]))

    def at(phase):
        for (t0, p0), (t1, p1) in zip(keys, keys[1:]):
            if phase <= t1:
                u = 0.0 if t1 <= t0 else smooth((phase - t0) / (t1 - t0))
                return blend(p0, p1, u)
        return dict(keys[-1][1])

    return at


def blend(a, b, u):
    out = {}
    for k in set(a) | set(b):
        va = a.get(k, (0.0, 0.0, 0.0))
        vb = b.get(k, (0.0, 0.0, 0.0))
        out[k] = tuple(x + (y - x) * u for x, y in zip(va, vb))
    return out


def merge(*poses):
    out = {}
    for p in poses:
        for k, v in p.items():
            base = out.get(k, (0.0, 0.0, 0.0))
            out[k] = tuple(x + y for x, y in zip(base, v))
    return out


def over(base, changes):
    """base with the joints named in changes set to them (not added)."""
    out = dict(base)
    out.update(changes)
    return out


def sample(clip, skeleton):
    """Samples a clip into a time track and per-joint channels. Channels a clip never moves
    are left out, so those joints keep their rest pose."""
    frames = max(2, int(round(clip.length * clip.fps)))
    times = [round(clip.length * i / frames, 6) for i in range(frames + 1)]
    poses = [clip.pose_at(i / frames) for i in range(frames + 1)]
    if clip.loop:
        poses[-1] = poses[0]
    rot, trans = {}, []
    for name in JOINT_NAMES:
        track = []
        prev = None
        for p in poses:
            e = p.get(name, (0.0, 0.0, 0.0))
            q = quat_mul(quat_euler(*e), skeleton.rest[name])
            if prev is not None and sum(x * y for x, y in zip(q, prev)) < 0.0:
                q = tuple(-x for x in q)
            track.append(q)
            prev = q
        if any(abs(a - b) > 1e-5 for q in track for a, b in zip(q, skeleton.rest[name])):
            rot[name] = [round(v, 6) for q in track for v in q]
    offs = [p.get("hips.t", (0.0, 0.0, 0.0)) for p in poses]
    if any(abs(v) > 1e-6 for o in offs for v in o):
        base = skeleton.local["hips"]
        trans = [round(base[i] + o[i] * skeleton.s, 6) for o in offs for i in range(3)]
    return times, rot, trans


def wave(phase, cycles=1.0, offset=0.0):
    return math.sin(2.0 * math.pi * (phase * cycles + offset))
