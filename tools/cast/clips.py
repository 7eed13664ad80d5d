"""The cast's animation clips, one per controller state, each as long as its state.

Every clip is a function of phase (0 at its start, 1 at its end); looping clips return to their
first pose at phase 1, so they wrap without a jump. Poses are turns in degrees per joint (see
skeleton.py for which way is which) plus "hips.t", a hips offset in metres at 1.6 m.
"""
import math

from skeleton import Clip, blend, keyed, merge, over, wave

# -- poses ---------------------------------------------------------------------------------
RELAXED = {
    "upper_arm.L": (2, 0, 7), "upper_arm.R": (2, 0, -7),
    "forearm.L": (-10, 0, 0), "forearm.R": (-10, 0, 0),
}

# Armed stance: feet apart, knees soft, the right fist forward at the waist holding the blade up
# and forward, the left hand guarding.
ARMED = {
    "hips.t": (0, -0.03, 0),
    "hips": (0, -15, 0), "chest": (5, 10, 0), "head": (0, 5, 0),
    "thigh.L": (-20, 0, 8), "shin.L": (25, 0, 0), "foot.L": (-5, 0, 0),
    "thigh.R": (12, 0, -8), "shin.R": (20, 0, 0), "foot.R": (-30, 0, 0),
    "upper_arm.R": (-35, 0, -15), "forearm.R": (-55, 0, 0), "hand.R": (-20, 0, 0),
    "upper_arm.L": (-25, 0, 25), "forearm.L": (-70, 0, 0),
}

HANDS_ON_HIPS = {  # elbows out, the forearms turned back in to the waist
    "upper_arm.L": (15, 0, 40), "forearm.L": (-10, 0, -85),
    "upper_arm.R": (15, 0, -40), "forearm.R": (-10, 0, 85),
}


def idle(length=2.0, base=None, sway=1.0):
    base = base or RELAXED

    def at(p):
        b = wave(p)
        return merge(base, {
            "hips.t": (0, 0.006 * b * sway, 0),
            "chest": (1.5 * b, 0, 0), "spine": (0, 0, 1.0 * wave(p, 1, 0.25) * sway),
            "head": (-1.5 * b, 3 * wave(p, 1, 0.1) * sway, 2 * wave(p, 1, 0.3) * sway),
            "upper_arm.L": (0, 0, 1.5 * b), "upper_arm.R": (0, 0, -1.5 * b),
        })

    return at


def walk(stride=25.0, arm=18.0, bob=0.025, lean=4.0, cycles=1):
    """A cycle is two steps, the left foot forward at its start and the right at its middle;
    `cycles` of them in the clip."""

    def at(p):
        p = (p * cycles) % 1.0
        c = math.cos(2 * math.pi * p)
        s2 = math.cos(4 * math.pi * p)
        lift_l = max(0.0, math.sin(2 * math.pi * p))  # the left leg swings through 0..0.5
        lift_r = max(0.0, -math.sin(2 * math.pi * p))
        return merge(RELAXED, {
            "hips.t": (0, -bob * 0.5 + bob * 0.5 * s2, 0),
            "hips": (0, 6 * c, 2 * c), "chest": (lean, -9 * c, -2 * c), "head": (-lean, 3 * c, 0),
            "thigh.L": (-stride * c - stride * 0.3 * lift_r, 0, 0),
            "shin.L": (8 + stride * 1.6 * lift_r, 0, 0),
            "foot.L": (-8 * c, 0, 0),
            "thigh.R": (stride * c - stride * 0.3 * lift_l, 0, 0),
            "shin.R": (8 + stride * 1.6 * lift_l, 0, 0),
            "foot.R": (8 * c, 0, 0),
            "upper_arm.L": (arm * c, 0, 3), "upper_arm.R": (-arm * c, 0, -3),
            "forearm.L": (-12 - 8 * max(0.0, c), 0, 0), "forearm.R": (-12 - 8 * max(0.0, -c), 0, 0),
        })

    return at


def run(stride=42.0, arm=45.0, bob=0.05, lean=14.0, cycles=1):
    def at(p):
        p = (p * cycles) % 1.0
        c = math.cos(2 * math.pi * p)
        s2 = math.cos(4 * math.pi * p)
        lift_l = max(0.0, math.sin(2 * math.pi * p))
        lift_r = max(0.0, -math.sin(2 * math.pi * p))
        return {
            "hips.t": (0, -0.03 + bob * 0.5 * s2, 0),
            "hips": (lean * 0.5, 10 * c, 0), "spine": (lean * 0.3, 0, 0),
            "chest": (lean * 0.4, -14 * c, 0), "head": (-lean * 0.8, 5 * c, 0),
            "thigh.L": (-stride * c - 30 * lift_r, 0, 3),
            "shin.L": (15 + 85 * lift_r, 0, 0), "foot.L": (-10 * c + 10, 0, 0),
            "thigh.R": (stride * c - 30 * lift_l, 0, -3),
            "shin.R": (15 + 85 * lift_l, 0, 0), "foot.R": (10 * c + 10, 0, 0),
            "upper_arm.L": (arm * c, 0, 12), "upper_arm.R": (-arm * c, 0, -12),
            "forearm.L": (-75, 0, 0), "forearm.R": (-75, 0, 0),
        }

    return at


def wave_hello(hand="R", cycles=2.0, lead=0.15, tail=0.15, loop=False):
    """Raises one hand beside the head and waves it; loops cleanly when loop is set."""
    sgn = -1 if hand == "R" else 1
    up = {
        "upper_arm." + hand: (-20, 0, sgn * 150), "forearm." + hand: (0, 0, sgn * 10),
        "head": (0, 0, -sgn * 6), "chest": (0, 0, -sgn * 3),
    }

    def at(p):
        if loop:
            env = 1.0
        elif p < lead:
            env = p / lead
        elif p > 1.0 - tail:
            env = max(0.0, (1.0 - p) / tail)
        else:
            env = 1.0
        env = env * env * (3 - 2 * env)
        w = wave(p, cycles)
        pose = blend(RELAXED, merge(RELAXED, up), env)
        return merge(pose, {"forearm." + hand: (0, 0, sgn * 25 * w * env),
                            "hips.t": (0, 0.004 * wave(p, cycles * 2), 0),
                            "hips": (0, 0, 2 * w * env)})

    return at


# -- the player ----------------------------------------------------------------------------
SWING_BACK = {  # the blade over the right shoulder, where it is drawn from and put away
    "chest": (0, -15, 0), "head": (0, 10, 0),
    "upper_arm.R": (-160, 0, -25), "forearm.R": (-70, 0, 0), "hand.R": (0, 0, 0),
    "upper_arm.L": (0, 0, 15),
}


def player_clips():
    draw = keyed([(0.0, RELAXED), (0.4, SWING_BACK), (0.7, ARMED), (1.0, ARMED)])
    put_away = keyed([(0.0, ARMED), (0.45, SWING_BACK), (0.8, RELAXED), (1.0, RELAXED)])
    # Atk1: a flat slash from right to left: the blade, held in line with the arm, sweeps round
    # the front at shoulder height and crosses it at about 0.35
    atk1 = keyed([
        (0.0, ARMED),
        (0.2, over(ARMED, {"hips": (0, -25, 0), "chest": (0, -35, 0),
                           "upper_arm.R": (-10, 0, -85), "forearm.R": (-20, 0, 0),
                           "hand.R": (60, 0, 0)})),
        (0.42, over(ARMED, {"hips": (0, 25, 0), "chest": (5, 40, 0), "hips.t": (0, -0.04, 0.1),
                            "upper_arm.R": (-85, 45, 0), "forearm.R": (-10, 0, 0),
                            "hand.R": (80, 0, 0), "thigh.R": (-35, 0, -5), "shin.R": (15, 0, 0),
                            "thigh.L": (15, 0, 8), "shin.L": (20, 0, 0)})),
        (0.6, over(ARMED, {"hips": (0, 30, 0), "chest": (5, 45, 0), "hips.t": (0, -0.04, 0.1),
                           "upper_arm.R": (-80, 70, 0), "forearm.R": (-15, 0, 0),
                           "hand.R": (80, 0, 0), "thigh.R": (-35, 0, -5), "shin.R": (15, 0, 0),
                           "thigh.L": (15, 0, 8), "shin.L": (20, 0, 0)})),
        (1.0, ARMED)])
    # Atk2: an overhead cut: the blade goes up behind the head, then the wrist snaps it down in
    # front at about 0.4 with a lunge on the right foot
    atk2 = keyed([
        (0.0, ARMED),
        (0.22, over(ARMED, {"chest": (-15, 0, 0), "head": (-10, 0, 0), "hips": (0, 0, 0),
                            "upper_arm.R": (-160, 0, 0), "forearm.R": (-40, 0, 0),
                            "hand.R": (0, 0, 0), "upper_arm.L": (-150, 0, -15),
                            "forearm.L": (-40, 0, 0)})),
        (0.42, over(ARMED, {"chest": (30, 0, 0), "hips.t": (0, -0.08, 0.12), "head": (-15, 0, 0),
                            "hips": (0, 0, 0), "upper_arm.R": (-45, 0, 0), "forearm.R": (-15, 0, 0),
                            "hand.R": (90, 0, 0), "upper_arm.L": (-45, 0, -10),
                            "forearm.L": (-30, 0, 0),
                            "thigh.R": (-50, 0, 0), "shin.R": (45, 0, 0),
                            "thigh.L": (20, 0, 0), "shin.L": (25, 0, 0)})),
        (0.62, over(ARMED, {"chest": (25, 0, 0), "hips.t": (0, -0.08, 0.12), "hips": (0, 0, 0),
                            "upper_arm.R": (-40, 0, 0), "forearm.R": (-10, 0, 0),
                            "hand.R": (90, 0, 0), "thigh.R": (-50, 0, 0), "shin.R": (45, 0, 0),
                            "thigh.L": (20, 0, 0), "shin.L": (25, 0, 0)})),
        (1.0, ARMED)])

    # Atk3: the scythe's wide spin, both hands on the shaft; the whole body turns once
    def atk3(p):
        # the shaft held out level to the right, in line with the arms
        wind = {"chest": (0, -30, 0), "upper_arm.R": (-40, 0, -60), "forearm.R": (-20, 0, 0),
                "hand.R": (80, 0, 0), "upper_arm.L": (-75, 0, -25), "forearm.L": (-30, 0, 0),
                "thigh.L": (-25, 0, 10), "shin.L": (30, 0, 0), "thigh.R": (15, 0, -10),
                "shin.R": (25, 0, 0), "hips.t": (0, -0.06, 0)}
        if p < 0.25:
            return blend(ARMED, wind, _ease(p / 0.25))
        if p < 0.65:
            u = _ease((p - 0.25) / 0.4)
            pose = blend(wind, over(wind, {"chest": (5, 30, 0), "upper_arm.R": (-80, 0, -30),
                                           "upper_arm.L": (-80, 0, -5)}),
                         math.sin(math.pi * u))
            pose["root"] = (0, 360 * u, 0)
            return pose
        return blend(wind, ARMED, _ease((p - 0.65) / 0.35))

    # Special: caught by the teacher: a startled jump, then head down and a deep bow
    bow = merge(RELAXED, {"spine": (20, 0, 0), "chest": (25, 0, 0), "head": (25, 0, 0),
                          "upper_arm.L": (-25, 0, -15), "upper_arm.R": (-25, 0, 15),
                          "forearm.L": (-30, 0, 0), "forearm.R": (-30, 0, 0)})
    special = keyed([
        (0.0, RELAXED),
        (0.06, merge(RELAXED, {"hips.t": (0, 0.05, 0), "upper_arm.L": (-30, 0, 50),
                               "upper_arm.R": (-30, 0, -50), "forearm.L": (-60, 0, 0),
                               "forearm.R": (-60, 0, 0), "head": (-10, 0, 0)})),
        (0.15, RELAXED), (0.3, bow), (0.75, bow),
        (0.8, merge(bow, {"head": (10, 0, 0)})), (0.95, RELAXED), (1.0, RELAXED)])
    # Cute: the wardrobe pose: a little hop, a head tilt and a V sign beside the eye
    v_sign = merge(RELAXED, {"hips.t": (0, 0.0, 0), "hips": (0, 0, 5), "chest": (0, 10, -5),
                             "head": (0, -5, 14), "upper_arm.R": (-40, 0, -20),
                             "forearm.R": (-120, 0, 0), "hand.R": (0, 0, 0),
                             "upper_arm.L": (15, 0, 20), "forearm.L": (-20, 0, 0),
                             "thigh.L": (-10, 0, 0), "shin.L": (40, 0, 0)})
    cute = keyed([(0.0, RELAXED), (0.15, merge(RELAXED, {"hips.t": (0, -0.04, 0),
                                                         "shin.L": (20, 0, 0), "shin.R": (20, 0, 0),
                                                         "thigh.L": (-10, 0, 0), "thigh.R": (-10, 0, 0)})),
                  (0.3, merge(v_sign, {"hips.t": (0, 0.06, 0)})), (0.42, v_sign), (0.8, v_sign),
                  (1.0, RELAXED)])

    def armed_idle(p):
        b = wave(p)
        return merge(ARMED, {"hips.t": (0, 0.008 * b, 0), "chest": (2 * b, 0, 0),
                             "upper_arm.R": (-2 * b, 0, 0)})

    return [
        Clip("Idle", 2.0, True, idle()),
        Clip("IdleArmed", 2.0, True, armed_idle),
        # both play over the player's 0.7 s run state: Walk made for about 1 m/s, Run for 3.5
        Clip("Walk", 0.7, True, walk(stride=17, arm=14)),
        Clip("Run", 0.7, True, run()),
        Clip("withdrawing", 0.6, False, put_away, fps=30),
        Clip("sheathing", 0.6, False, draw, fps=30),
        Clip("Atk1", 0.7, False, atk1, fps=30),
        Clip("Atk2", 0.7, False, atk2, fps=30),
        Clip("Atk3", 0.9, False, atk3, fps=30),
        Clip("Special", 3.0, False, special, fps=15),
        Clip("Cute", 1.5, False, cute, fps=20),
    ]


def _ease(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


# -- students ------------------------------------------------------------------------------
def damaged():
    hit = merge(RELAXED, {"hips.t": (0, -0.02, -0.08), "spine": (-10, 0, 0), "chest": (-20, 10, 0),
                          "head": (-25, 0, 8), "upper_arm.L": (-40, 0, 40),
                          "upper_arm.R": (-40, 0, -40), "forearm.L": (-70, 0, 0),
                          "forearm.R": (-70, 0, 0), "thigh.R": (15, 0, 0), "shin.R": (25, 0, 0)})
    return keyed([(0.0, RELAXED), (0.12, hit), (0.45, merge(hit, {"chest": (-10, 0, 0)})),
                  (1.0, RELAXED)])


def cry():
    """Hands over the eyes, head down, shoulders shaking; two sobs a loop."""
    base = merge(RELAXED, {"spine": (8, 0, 0), "chest": (12, 0, 0), "head": (22, 0, 0),
                           "upper_arm.L": (-55, 0, -5), "upper_arm.R": (-55, 0, 5),
                           "forearm.L": (-105, -25, 0), "forearm.R": (-105, 25, 0),
                           "thigh.L": (0, 0, -3), "thigh.R": (0, 0, 3),
                           "shin.L": (6, 0, 0), "shin.R": (6, 0, 0)})

    def at(p):
        sob = wave(p, 4)
        return merge(base, {"chest": (3 * sob, 0, 0), "head": (4 * sob, 0, 0),
                            "hips.t": (0, 0.008 * sob, 0),
                            "upper_arm.L": (0, 0, 2 * sob), "upper_arm.R": (0, 0, -2 * sob)})

    return at


def indignant(stomp_at=0.25):
    """A wrong hit: she spins round, stamps, puts her hands on her hips and wags a finger."""
    hips_pose = merge(over(RELAXED, HANDS_ON_HIPS), {"chest": (-5, 0, 0), "head": (-8, 0, 0)})
    point = over(hips_pose, {"upper_arm.R": (-85, 0, -5), "forearm.R": (-10, 0, 0)})
    stomp = merge(hips_pose, {"thigh.R": (-40, 0, 0), "shin.R": (60, 0, 0), "hips.t": (0, 0.02, 0)})
    return keyed([(0.0, RELAXED), (0.1, hips_pose), (stomp_at, stomp), (stomp_at + 0.08, hips_pose),
                  (0.45, point), (0.52, merge(point, {"forearm.R": (0, 0, 20)})),
                  (0.59, merge(point, {"forearm.R": (0, 0, -20)})),
                  (0.66, merge(point, {"forearm.R": (0, 0, 20)})), (0.75, hips_pose),
                  (0.92, hips_pose), (1.0, RELAXED)])


def student_clips(club):
    clips = [
        Clip("Idle", 2.0, True, idle()),
        # both play over the students' 1 s walk state, four steps in it: Walk made for their
        # 2.5 m/s, Run for the 4 m/s of walking away
        Clip("Walk", 1.0, True, walk(stride=27, arm=20 if club != "nerd" else 10, cycles=2)),
        Clip("Run", 1.0, True, run(stride=38, arm=40, cycles=2)),
        Clip("Damaged", 0.8, False, damaged(), fps=30),
        Clip("Cry", 2.0, True, cry(), fps=20),
    ]
    if club != "nerd":
        clips.append(Clip("Action", 3.0, False, indignant(), fps=15))
    return clips


# -- the teacher ---------------------------------------------------------------------------
def teacher_clips():
    def warn(p):
        # a raised open palm: "stop there"
        raised = merge(RELAXED, {"chest": (-5, -10, 0), "head": (-5, -10, 0),
                                 "upper_arm.R": (-100, 0, -10), "forearm.R": (-40, 0, 0),
                                 "hand.R": (-60, 0, 0)})
        return keyed([(0.0, RELAXED), (0.25, raised), (0.75, raised), (1.0, RELAXED)])(p)

    lecture = merge(over(RELAXED, HANDS_ON_HIPS), {"chest": (8, 0, 0), "head": (12, 0, 0)})
    finger = over(lecture, {"upper_arm.R": (-80, 0, -15), "forearm.R": (-40, 0, 0)})
    special = keyed([
        (0.0, RELAXED), (0.08, finger),
        (0.16, merge(finger, {"forearm.R": (-40, 0, 20)})),
        (0.24, merge(finger, {"forearm.R": (-40, 0, -20)})),
        (0.32, merge(finger, {"forearm.R": (-40, 0, 20)})),
        (0.4, merge(finger, {"forearm.R": (-40, 0, -20)})),
        (0.5, lecture), (0.6, merge(lecture, {"head": (0, 20, 0)})),
        (0.7, merge(lecture, {"head": (0, -20, 0)})), (0.85, lecture), (1.0, RELAXED)])
    return [
        Clip("Idle", 2.0, True, idle(sway=0.7)),
        # four steps in the 1 s walk state: Walk made for the patrol's 2 m/s, Run for 5 m/s
        Clip("Walk", 1.0, True, walk(stride=20, arm=14, bob=0.02, lean=2, cycles=2)),
        Clip("Run", 1.0, True, run(stride=36, arm=35, lean=10, cycles=2)),
        Clip("Special", 3.0, False, special, fps=15),
        Clip("Warn", 1.0, False, warn, fps=24),
    ]


def menu_teacher_clips():
    def roll_call(p):
        # greets the class: a nod at each of the five names, a gesture to the board in between
        present = merge(RELAXED, {"upper_arm.L": (-60, 0, 40), "forearm.L": (-30, 0, 0),
                                  "chest": (0, 15, 0), "head": (0, 20, 0)})
        k = (p * 16.0) % 2.0 / 2.0  # two seconds a name
        nod = merge(RELAXED, {"head": (12 * math.sin(math.pi * min(1.0, k * 2)), 0, 0)})
        g = math.sin(math.pi * p * 2) ** 2
        return blend(nod, merge(nod, present), g * 0.7)

    return [
        Clip("Idle", 2.0, True, idle(sway=0.7)),
        Clip("Hello", 2.5, False, wave_hello("R", cycles=3), fps=20),
        Clip("RollCall", 16.0, True, roll_call, fps=8),
    ]


def greeter_clips():
    return [
        Clip("Idle", 2.0, True, idle()),
        Clip("Hello", 1.5, True, wave_hello("R", cycles=2, loop=True), fps=20),
    ]
