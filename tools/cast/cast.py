"""Who is in the cast: every character's build, colours, clothes and clips, the wardrobe's
accessories and glasses, and the four weapons."""
import math

import clips
import wear
from geometry import ShapeBuilder, add, euler_matrix3

SKIN = (1.0, 0.84, 0.72)
SKIN_TAN = (0.93, 0.72, 0.56)
COMMON = {
    "eye": (0.12, 0.08, 0.1), "white": (1.0, 1.0, 1.0), "mouth": (0.75, 0.25, 0.3),
    "blush": (1.0, 0.62, 0.62),
}


def colours(**kw):
    out = dict(COMMON)
    out["skin"] = SKIN
    out.update(kw)
    if "brow" not in out:
        out["brow"] = out["hair"]
    return out


# Limb layouts: [(end fraction, material, extra radius)] for upper arm / forearm, thigh / shin.
SHORT_SLEEVE = ([(0.55, "top", 0.01), (1.0, "skin", 0.0)], [(1.0, "skin", 0.0)])
LONG_SLEEVE = ([(1.0, "top", 0.008)], [(0.9, "top", 0.006), (1.0, "cuff", 0.008)])
BARE_ARMS = ([(1.0, "skin", 0.0)], [(1.0, "skin", 0.0)])
BARE_LEGS = ([(1.0, "skin", 0.0)], [(1.0, "skin", 0.0)])
KNEE_SOCKS = ([(1.0, "skin", 0.0)], [(0.12, "skin", 0.0), (1.0, "sock", 0.004)])
ANKLE_SOCKS = ([(1.0, "skin", 0.0)], [(0.82, "skin", 0.0), (1.0, "sock", 0.004)])
TIGHTS = ([(1.0, "sock", 0.002)], [(1.0, "sock", 0.002)])
TROUSERS = ([(1.0, "pants", 0.012)], [(0.85, "pants", 0.012), (1.0, "cuff", 0.014)])


# The controllers whose states each character's clips serve (assets/animators/...).
CONTROLLERS = {
    "viza": ["animators/player.json", "animators/wardrobe.json"],
    "student_nerd": ["animators/nerd_student.json"],
    "student_sport": ["animators/sport_student.json"],
    "student_bikini": ["animators/bikini_student.json"],
    "teacher": ["animators/teacher.json"],
    "teacher_menu": ["animators/menu_teacher.json", "animators/roll_call.json"],
    "greeter": ["animators/greeter.json"],
}


def character(name, height, mats, build, clips_fn, head_r=0.145, controllers=(), **extra):
    figure = {"name": name, "height": height, "mats": mats, "head_r": head_r, "clips": clips_fn,
            "controllers": list(controllers)}
    figure.update(build)
    figure.update(extra)
    return figure


# -- Viza in the four uniforms of the wardrobe ---------------------------------------------
def viza(uniform):
    hair = (0.22, 0.13, 0.1)
    base = dict(hair=hair, tie=(0.9, 0.2, 0.3), shoe=(0.25, 0.15, 0.1))
    if uniform == 0:  # the school uniform: white blouse, navy sailor collar, pleated skirt
        mats = colours(**base, top=(0.97, 0.97, 1.0), skirt=(0.16, 0.2, 0.42),
                       collar=(0.16, 0.2, 0.42), ribbon=(0.9, 0.15, 0.25), sock=(0.12, 0.12, 0.2))
        build = {"torso": [(0.95, "skirt"), (1.3, "top")], "arms": SHORT_SLEEVE,
                 "legs": KNEE_SOCKS, "shoes": wear.loafer,
                 "extras": [wear.skirt("skirt"), wear.collar("collar"), wear.bow("ribbon")]}
    elif uniform == 1:  # sports vest: a sleeveless vest and shorts
        mats = colours(**base, top=(0.2, 0.75, 0.7), shorts=(0.1, 0.15, 0.3), stripe=(1, 1, 1),
                       sock=(1, 1, 1), sneaker=(1, 1, 1), sole=(0.2, 0.75, 0.7))
        build = {"torso": [(0.9, "shorts"), (1.3, "top")], "arms": BARE_ARMS,
                 "legs": ANKLE_SOCKS, "shoes": wear.sneaker,
                 "extras": [wear.shorts("shorts"), wear.chest_number("stripe")]}
    elif uniform == 2:  # sportswear: a track suit, long sleeves and trousers
        mats = colours(**base, top=(0.85, 0.2, 0.3), pants=(0.85, 0.2, 0.3), cuff=(1, 1, 1),
                       stripe=(1, 1, 1), sneaker=(1, 1, 1), sole=(0.85, 0.2, 0.3))
        build = {"torso": [(0.93, "pants"), (1.3, "top")], "arms": LONG_SLEEVE,
                 "legs": TROUSERS, "shoes": wear.sneaker,
                 "extras": [wear.belt("stripe"), wear.jacket_lapels("stripe")]}
    else:  # the special uniform: black and violet dress, cape, tights
        mats = colours(**base, top=(0.12, 0.1, 0.16), skirt=(0.45, 0.15, 0.6),
                       cape=(0.45, 0.15, 0.6), ribbon=(0.95, 0.8, 0.2), sock=(0.08, 0.08, 0.1),
                       cuff=(0.95, 0.8, 0.2), belt=(0.95, 0.8, 0.2))
        build = {"torso": [(0.95, "skirt"), (1.3, "top")], "arms": LONG_SLEEVE,
                 "legs": TIGHTS, "shoes": wear.heel,
                 "extras": [wear.skirt("skirt", flare=0.14), wear.cape("cape"),
                            wear.bow("ribbon"), wear.belt("belt")]}
        mats["shoe"] = (0.08, 0.08, 0.1)
    build["hair"] = lambda b, c, r: wear.long_hair(b, c, r, length=2.2)
    build["extras"] = build["extras"] + [lambda b: _hair_clip(b)]
    return build, mats


def _hair_clip(b):
    """A clip over her left temple, and a big bow where her hair is tied at the back: the camera
    follows her from behind all game, and the bow tells her from the students there."""
    c = b.head_centre()
    hr = b.hr
    b.b.box("tie", add(c, (0.72 * hr, 0.55 * hr, 0.45 * hr)), (0.2 * hr, 0.12 * hr, 0.08 * hr),
            "head", rotation=euler_matrix3(-30, 40, 35))
    knot = add(c, (0.0, 0.05 * hr, -1.12 * hr))
    for sx in (1, -1):
        b.b.box("tie", add(knot, (sx * 0.32 * hr, 0.04 * hr, -0.02 * hr)),
                (0.55 * hr, 0.42 * hr, 0.12 * hr), "head",
                rotation=euler_matrix3(0, 0, sx * 12), taper=(0.45, 1.0))
        b.b.box("tie", add(knot, (sx * 0.14 * hr, -0.38 * hr, -0.06 * hr)),
                (0.16 * hr, 0.5 * hr, 0.06 * hr), "head",
                rotation=euler_matrix3(-10, 0, sx * 14))
    b.b.ellipsoid("tie", add(knot, (0, 0, -0.04 * hr)), (0.13 * hr, 0.13 * hr, 0.1 * hr), "head",
                  segments=8, stacks=5)


VIZA_UNIFORMS = [("viza_default", 0, "Uniform0_Default"), ("viza_sports_vest", 1, "Uniform1_SportsVest"),
                 ("viza_sportswear", 2, "Uniform2_Sportswear"), ("viza_special", 3, "Uniform3_Special")]


def viza_figures():
    out = []
    for name, index, _ in VIZA_UNIFORMS:
        build, mats = viza(index)
        out.append(character(name, 1.6, mats, build, clips.player_clips, head_r=0.145,
                             controllers=CONTROLLERS["viza"]))
    return out


# -- the clubs -----------------------------------------------------------------------------
def nerd():
    mats = colours(hair=(0.1, 0.1, 0.14), top=(0.25, 0.42, 0.85), skirt=(0.14, 0.2, 0.45),
                   collar=(1, 1, 1), ribbon=(0.14, 0.2, 0.45), sock=(0.14, 0.2, 0.45),
                   shoe=(0.15, 0.1, 0.08), frame=(0.08, 0.08, 0.1), bag=(0.45, 0.28, 0.14),
                   strap=(0.32, 0.2, 0.1), cuff=(1, 1, 1))
    build = {"torso": [(0.95, "skirt"), (1.3, "top")], "arms": LONG_SLEEVE,
             "legs": KNEE_SOCKS, "shoes": wear.loafer, "hair": wear.bob,
             "extras": [wear.skirt("skirt", hem=0.6, flare=0.06), wear.collar("collar"),
                        wear.bow("ribbon", size=0.8), wear.glasses_on_face("frame"),
                        wear.satchel()]}
    return character("student_nerd", 1.58, mats, build, lambda: clips.student_clips("nerd"),
                     controllers=CONTROLLERS["student_nerd"],
                     head_r=0.148, blush=False)


def sport():
    mats = colours(hair=(0.45, 0.22, 0.1), skin=SKIN_TAN, top=(1.0, 0.42, 0.02),
                   shorts=(0.15, 0.15, 0.2), stripe=(1, 1, 1), sock=(1, 1, 1),
                   sneaker=(1, 1, 1), sole=(1.0, 0.42, 0.02), band=(1, 1, 1), tie=(1.0, 0.42, 0.02),
                   whistle=(0.85, 0.85, 0.9), cord=(1.0, 0.42, 0.02))
    build = {"torso": [(0.9, "shorts"), (1.3, "top")], "arms": BARE_ARMS, "legs": ANKLE_SOCKS,
             "shoes": wear.sneaker,
             "hair": lambda b, c, r: wear.ponytail(b, c, r, tie="tie"),
             "extras": [wear.shorts("shorts"), wear.chest_number("stripe"),
                        wear.headband("band"), wear.whistle()]}
    return character("student_sport", 1.68, mats, build, lambda: clips.student_clips("sport"),
                     controllers=CONTROLLERS["student_sport"],
                     head_r=0.142, arm=1.05, leg=1.05)


def bikini():
    mats = colours(hair=(0.95, 0.75, 0.35), top=(1.0, 0.4, 0.68), towel=(1, 1, 1),
                   stripe=(1.0, 0.4, 0.68), sole=(1.0, 0.4, 0.68), tie=(1.0, 0.4, 0.68))
    build = {"torso": [(0.86, "top"), (1.3, "skin")], "arms": BARE_ARMS, "legs": BARE_LEGS,
             "shoes": wear.sandal,
             "hair": lambda b, c, r: wear.twin_tails(b, c, r, length=1.7, tie="tie"),
             "extras": [wear.bikini_top("top"), wear.towel()]}
    return character("student_bikini", 1.62, mats, build, lambda: clips.student_clips("bikini"),
                     controllers=CONTROLLERS["student_bikini"],
                     head_r=0.145, bust=1.3)


# -- the teacher ---------------------------------------------------------------------------
def teacher(name="teacher", clip_fn=clips.teacher_clips):
    mats = colours(hair=(0.12, 0.08, 0.08), top=(0.5, 0.08, 0.12), skirt=(0.5, 0.08, 0.12),
                   cuff=(0.95, 0.92, 0.88), collar=(0.95, 0.92, 0.88), sock=(0.2, 0.15, 0.15),
                   shoe=(0.1, 0.05, 0.05), tie=(0.95, 0.8, 0.2), pointer=(0.55, 0.35, 0.18))
    build = {"torso": [(0.95, "skirt"), (1.3, "top")], "arms": LONG_SLEEVE, "legs": TIGHTS,
             "shoes": wear.heel, "hair": wear.bun,
             "extras": [wear.skirt("skirt", hem=0.5, flare=0.04, pleats=False),
                        wear.jacket_lapels("collar"), wear.pointer()]}
    return character(name, 1.85, mats, build, clip_fn, head_r=0.14, controllers=CONTROLLERS[name],
                     blush=False, width=0.95,
                     bust=1.1)


# -- the named characters ------------------------------------------------------------------
def named():
    out = []
    # Anko: yellow cardigan over the uniform, orange twin tails
    mats = colours(hair=(0.95, 0.5, 0.15), top=(0.97, 0.85, 0.3), skirt=(0.3, 0.25, 0.2),
                   cuff=(1, 1, 1), sock=(1, 1, 1), shoe=(0.3, 0.18, 0.1), tie=(1, 1, 1),
                   ribbon=(0.9, 0.3, 0.2))
    build = {"torso": [(0.95, "skirt"), (1.3, "top")], "arms": LONG_SLEEVE, "legs": KNEE_SOCKS,
             "shoes": wear.loafer, "hair": lambda b, c, r: wear.twin_tails(b, c, r, 1.1, "tie"),
             "extras": [wear.skirt("skirt"), wear.bow("ribbon")]}
    out.append(character("anko_sagara", 1.55, mats, build, clips.greeter_clips, head_r=0.15,
                         controllers=CONTROLLERS["greeter"]))
    # Nagisa: green uniform, long black hair with a white hairband
    mats = colours(hair=(0.06, 0.06, 0.08), top=(0.62, 0.88, 0.52), skirt=(0.2, 0.4, 0.25),
                   collar=(0.2, 0.4, 0.25), ribbon=(1, 1, 1), sock=(0.1, 0.1, 0.1),
                   shoe=(0.1, 0.08, 0.08), band=(1, 1, 1))
    build = {"torso": [(0.95, "skirt"), (1.3, "top")], "arms": SHORT_SLEEVE, "legs": KNEE_SOCKS,
             "shoes": wear.loafer, "hair": lambda b, c, r: wear.long_hair(b, c, r, 2.6, 1.0),
             "extras": [wear.skirt("skirt", hem=0.58), wear.collar("collar"), wear.bow("ribbon"),
                        wear.headband("band")]}
    out.append(character("nagisa_ibuki", 1.65, mats, build, clips.greeter_clips, head_r=0.143,
                         controllers=CONTROLLERS["greeter"]))
    # Riruvo: a violet dress and pink ponytail
    mats = colours(hair=(1.0, 0.6, 0.75), top=(0.7, 0.5, 0.95), skirt=(0.7, 0.5, 0.95),
                   belt=(1, 1, 1), sock=(1, 1, 1), shoe=(0.55, 0.3, 0.7), tie=(1, 1, 1))
    build = {"torso": [(0.95, "skirt"), (1.3, "top")], "arms": SHORT_SLEEVE, "legs": ANKLE_SOCKS,
             "shoes": wear.loafer, "hair": lambda b, c, r: wear.ponytail(b, c, r, "tie"),
             "extras": [wear.skirt("skirt", hem=0.55, flare=0.16), wear.belt("belt")]}
    out.append(character("riruvo_uehara", 1.6, mats, build, clips.greeter_clips, head_r=0.147,
                         controllers=CONTROLLERS["greeter"]))
    # Vaduzo: tall, short hair, a red jacket and trousers
    mats = colours(hair=(0.3, 0.1, 0.08), top=(0.9, 0.4, 0.3), pants=(0.2, 0.2, 0.25),
                   cuff=(0.2, 0.2, 0.25), collar=(1, 1, 1), sneaker=(0.95, 0.95, 0.95),
                   sole=(0.9, 0.4, 0.3))
    build = {"torso": [(0.93, "pants"), (1.3, "top")], "arms": LONG_SLEEVE, "legs": TROUSERS,
             "shoes": wear.sneaker, "hair": wear.short_hair,
             "extras": [wear.jacket_lapels("collar")]}
    out.append(character("vaduzo", 1.7, mats, build, clips.greeter_clips, head_r=0.14,
                         controllers=CONTROLLERS["greeter"],
                         blush=False, bust=0.8))
    return out


def characters():
    return (viza_figures() + [nerd(), sport(), bikini(), teacher(),
                            teacher("teacher_menu", clips.menu_teacher_clips)] + named())


# -- wardrobe items: built in the head joint's frame ---------------------------------------
# The head joint of every Viza model is at HEAD_JOINT; the head's centre sits HEAD_CENTRE above
# it (metres, in the head's frame). An item's origin is the head joint, so an item attached to
# the "head" joint with no offset sits where it belongs.
HEAD_R = 0.145
HEAD_CENTRE = (0.0, HEAD_R * 0.86, 0.008)


def _hc(x=0.0, y=0.0, z=0.0):
    """A point relative to the head's centre, scaled by the head size."""
    return add(HEAD_CENTRE, (x * HEAD_R, y * HEAD_R, z * HEAD_R))


def _band(b, mat, tilt=10):
    """A headband: a half ring over the crown from ear to ear."""
    b.torus(mat, _hc(0, 0.0, -0.05), 1.2 * HEAD_R, 0.07 * HEAD_R, "",
            rotation=euler_matrix3(-tilt, 0, 0), segments=12, sides=4, arc=180)


def accessory(index):
    b = ShapeBuilder()
    h = HEAD_R
    if index == 1:  # headphones
        mats = {"band": (0.08, 0.08, 0.1), "cup": (0.95, 0.45, 0.65)}
        _band(b, "band", tilt=0)
        for sx in (1, -1):
            b.tube("cup", _hc(sx * 1.0, -0.05, -0.05), _hc(sx * 1.25, -0.05, -0.05), 0.38 * h,
                   0.36 * h, "", sides=12, rounded=(False, True))
    elif index == 2:  # devil's horns
        mats = {"horn": (0.8, 0.08, 0.1)}
        for sx in (1, -1):
            base = _hc(sx * 0.5, 0.8, 0.2)
            mid = _hc(sx * 0.85, 1.15, 0.25)
            tip = _hc(sx * 0.8, 1.5, 0.15)
            b.tube("horn", base, mid, 0.17 * h, 0.1 * h, "", sides=8, rounded=(False, False))
            b.tube("horn", mid, tip, 0.1 * h, 0.01 * h, "", sides=8, rounded=(False, False))
    elif index == 3:  # nurse's cap
        mats = {"cap": (1, 1, 1), "cross": (0.9, 0.1, 0.15)}
        b.box("cap", _hc(0, 1.02, 0.25), (1.1 * h, 0.42 * h, 0.55 * h), "",
              rotation=euler_matrix3(-25, 0, 0), taper=(0.8, 0.6))
        b.box("cross", _hc(0, 1.05, 0.58), (0.28 * h, 0.08 * h, 0.03 * h), "",
              rotation=euler_matrix3(-25, 0, 0))
        b.box("cross", _hc(0, 1.05, 0.58), (0.08 * h, 0.28 * h, 0.03 * h), "",
              rotation=euler_matrix3(-25, 0, 0))
    elif index == 4:  # donkey-ear headband
        mats = {"band": (0.3, 0.25, 0.22), "ear": (0.5, 0.45, 0.42), "inner": (0.95, 0.75, 0.72)}
        _band(b, "band")
        for sx in (1, -1):
            rot = euler_matrix3(-10, 0, -sx * 40)
            b.ellipsoid("ear", _hc(sx * 0.95, 1.35, -0.05), (0.26 * h, 0.6 * h, 0.1 * h), "",
                        rotation=rot, segments=8, stacks=6)
            b.ellipsoid("inner", _hc(sx * 0.97, 1.33, 0.03), (0.15 * h, 0.42 * h, 0.04 * h), "",
                        rotation=rot, segments=8, stacks=5)
    elif index == 5:  # crown
        mats = {"gold": (1.0, 0.8, 0.15), "gem": (0.85, 0.1, 0.3)}
        c = _hc(0, 0.95, -0.05)
        ring = [(c[1], 0.55 * h, 0.55 * h, c[0], c[2]), (c[1] + 0.2 * h, 0.58 * h, 0.58 * h, c[0], c[2])]
        b.loft_y("gold", ring, "", segments=10)
        for k in range(5):
            a = 2 * math.pi * k / 5
            p = add(c, (math.sin(a) * 0.56 * h, 0.3 * h, math.cos(a) * 0.56 * h))
            b.box("gold", p, (0.22 * h, 0.22 * h, 0.06 * h), "",
                  rotation=euler_matrix3(0, math.degrees(a), 0), taper=(0.0, 1.0))
        b.ellipsoid("gem", add(c, (0, 0.1 * h, 0.6 * h)), (0.08 * h, 0.08 * h, 0.04 * h), "",
                    segments=6, stacks=4)
    elif index == 6:  # angel's halo
        mats = {"halo": (1.0, 0.95, 0.55)}
        b.torus("halo", _hc(0, 1.45, -0.1), 0.62 * h, 0.07 * h, "",
                rotation=euler_matrix3(80, 0, 0), segments=16, sides=5)
    elif index == 7:  # cat-ear headband
        mats = {"band": (0.15, 0.15, 0.18), "ear": (0.15, 0.15, 0.18), "inner": (1.0, 0.7, 0.75)}
        _band(b, "band")
        for sx in (1, -1):
            rot = euler_matrix3(-5, 0, -sx * 18)
            b.box("ear", _hc(sx * 0.6, 1.35, 0.0), (0.6 * h, 0.6 * h, 0.14 * h), "",
                  rotation=rot, taper=(0.0, 0.5))
            b.box("inner", _hc(sx * 0.6, 1.32, 0.06), (0.36 * h, 0.38 * h, 0.04 * h), "",
                  rotation=rot, taper=(0.0, 0.5))
    elif index == 8:  # Christmas hat
        mats = {"red": (0.85, 0.08, 0.1), "fur": (1, 1, 1)}
        base = _hc(0, 0.55, -0.05)
        secs = []
        for k, (dy, r, dz) in enumerate(((0, 1.08, 0), (0.35, 0.9, -0.08), (0.7, 0.62, -0.25),
                                         (0.95, 0.35, -0.5), (1.05, 0.12, -0.8))):
            secs.append((base[1] + dy * h, r * h, r * h, 0.0, base[2] + dz * h))
        b.loft_y("red", secs, "", segments=12)
        b.torus("fur", base, 1.08 * h, 0.13 * h, "", rotation=euler_matrix3(90, 0, 0),
                segments=14, sides=5)
        b.ellipsoid("fur", add(base, (0, 1.0 * h, -0.9 * h)), (0.18 * h,) * 3, "", segments=8,
                    stacks=5)
    elif index == 9:  # gothic headband: a band with a black lace bow
        mats = {"band": (0.15, 0.05, 0.2), "lace": (0.05, 0.05, 0.06), "rose": (0.6, 0.05, 0.15)}
        _band(b, "band", tilt=20)
        c = _hc(0.62, 0.95, 0.2)
        for sx in (1, -1):
            b.box("lace", add(c, (sx * 0.26 * h, 0, 0)), (0.45 * h, 0.4 * h, 0.08 * h), "",
                  rotation=euler_matrix3(-20, 35, sx * 20), taper=(1.0, 1.0))
        for k in range(7):  # lace frills along the band
            a = math.radians(15 + 150 * k / 6)
            p = _hc(math.cos(a) * 1.2, math.sin(a) * 1.2 * math.cos(math.radians(20)),
                    -0.05 + math.sin(a) * 1.2 * math.sin(math.radians(20)))
            b.ellipsoid("lace", p, (0.1 * h, 0.1 * h, 0.1 * h), "", segments=6, stacks=4)
        b.ellipsoid("rose", add(c, (0, 0, 0.05 * h)), (0.15 * h,) * 3, "", segments=8, stacks=5)
    elif index == 10:  # straw hat
        mats = {"straw": (0.92, 0.8, 0.45), "band": (0.85, 0.15, 0.15)}
        c = _hc(0, 0.55, -0.05)
        brim = [(c[1] - 0.02 * h, 1.9 * h, 1.9 * h, c[0], c[2]), (c[1] + 0.04 * h, 1.9 * h, 1.9 * h, c[0], c[2])]
        b.loft_y("straw", brim, "", segments=16)
        crown = [(c[1], 1.0 * h, 1.0 * h, c[0], c[2]), (c[1] + 0.5 * h, 0.95 * h, 0.95 * h, c[0], c[2]),
                 (c[1] + 0.62 * h, 0.8 * h, 0.8 * h, c[0], c[2])]
        b.loft_y("straw", crown, "", segments=14)
        b.loft_y("band", [(c[1] + 0.05 * h, 1.02 * h, 1.02 * h, c[0], c[2]),
                          (c[1] + 0.2 * h, 1.0 * h, 1.0 * h, c[0], c[2])], "", segments=14)
    elif index == 11:  # paper hat: a folded newspaper boat hat
        mats = {"paper": (0.96, 0.95, 0.9), "ink": (0.3, 0.3, 0.35)}
        b.box("paper", _hc(0, 1.1, -0.05), (1.9 * h, 0.75 * h, 0.6 * h), "",
              taper=(0.25, 0.0))
        b.box("ink", _hc(0, 1.0, 0.27), (1.0 * h, 0.08 * h, 0.01 * h), "")
        b.box("ink", _hc(0, 0.88, 0.28), (1.3 * h, 0.06 * h, 0.01 * h), "")
    else:
        raise ValueError(index)
    return b, mats


ACCESSORIES = [(1, "acc01_headphones", "Acc01_Headphones"), (2, "acc02_devil_horns", "Acc02_DevilHorns"),
               (3, "acc03_nurse_cap", "Acc03_NurseCap"), (4, "acc04_donkey_ears", "Acc04_DonkeyEars"),
               (5, "acc05_crown", "Acc05_Crown"), (6, "acc06_halo", "Acc06_Halo"),
               (7, "acc07_cat_ears", "Acc07_CatEars"), (8, "acc08_santa_hat", "Acc08_SantaHat"),
               (9, "acc09_gothic_band", "Acc09_GothicBand"), (10, "acc10_straw_hat", "Acc10_StrawHat"),
               (11, "acc11_paper_hat", "Acc11_PaperHat")]

GLASSES = [("glasses1_black", "Glasses1_Black", (0.05, 0.05, 0.05)),
           ("glasses2_red", "Glasses2_Red", (0.85, 0.1, 0.1)),
           ("glasses3_blue", "Glasses3_Blue", (0.15, 0.3, 0.9)),
           ("glasses4_green", "Glasses4_Green", (0.15, 0.7, 0.2)),
           ("glasses5_yellow", "Glasses5_Yellow", (0.95, 0.85, 0.1)),
           ("glasses6_blue_violet", "Glasses6_BlueViolet", (0.55, 0.2, 0.85)),
           ("glasses7_pink", "Glasses7_Pink", (1.0, 0.5, 0.7)),
           ("glasses8_brown", "Glasses8_Brown", (0.45, 0.25, 0.1))]


def glasses(colour):
    b = ShapeBuilder()
    wear.glasses_shape(b, HEAD_R, HEAD_CENTRE, "frame", "")
    return b, {"frame": colour}


# -- weapons: grip at the origin, blade along +y -------------------------------------------
def weapon(kind):
    b = ShapeBuilder()
    if kind == "cosplay_sword":  # a chunky toy sword: star guard, wide pink blade
        mats = {"grip": (0.55, 0.2, 0.6), "guard": (1.0, 0.85, 0.2), "blade": (1.0, 0.6, 0.85),
                "edge": (1, 1, 1)}
        b.tube("grip", (0, -0.12, 0), (0, 0.08, 0), 0.018, 0.018, "", sides=8)
        b.ellipsoid("guard", (0, -0.14, 0), (0.03, 0.03, 0.03), "", segments=8, stacks=5)
        for k in range(5):
            a = 2 * math.pi * k / 5
            b.box("guard", (math.sin(a) * 0.045, 0.1 + math.cos(a) * 0.045, 0), (0.04, 0.06, 0.03), "",
                  rotation=euler_matrix3(0, 0, -math.degrees(a)), taper=(0.0, 0.3))
        b.box("guard", (0, 0.1, 0), (0.07, 0.07, 0.035), "")
        b.box("blade", (0, 0.53, 0), (0.11, 0.8, 0.025), "", taper=(0.75, 1.0))
        b.box("blade", (0, 0.98, 0), (0.0825, 0.1, 0.025), "", taper=(0.0, 1.0))
        b.box("edge", (0, 0.53, 0), (0.03, 0.78, 0.03), "")
    elif kind == "kendo":  # a bamboo practice sword: leather grip, round guard, tied slats
        mats = {"grip": (0.95, 0.93, 0.85), "guard": (0.15, 0.1, 0.08), "bamboo": (0.85, 0.72, 0.42),
                "tie": (0.3, 0.15, 0.1)}
        b.tube("grip", (0, -0.26, 0), (0, 0.04, 0), 0.02, 0.018, "", sides=8)
        b.loft_y("guard", [(0.04, 0.055, 0.055, 0, 0), (0.055, 0.055, 0.055, 0, 0)], "",
                 segments=12)
        b.tube("bamboo", (0, 0.05, 0), (0, 0.86, 0), 0.02, 0.016, "", sides=8, rings_between=3)
        b.tube("grip", (0, 0.84, 0), (0, 0.9, 0), 0.018, 0.018, "", sides=8)
        for y in (0.3, 0.55, 0.78):
            b.loft_y("tie", [(y, 0.021, 0.021, 0, 0), (y + 0.015, 0.021, 0.021, 0, 0)], "",
                     segments=8)
    elif kind == "katana":  # slim curved blade, round guard, black wrapped grip
        mats = {"grip": (0.08, 0.08, 0.1), "wrap": (0.9, 0.9, 0.92), "guard": (0.8, 0.65, 0.2),
                "blade": (0.85, 0.88, 0.95)}
        b.tube("grip", (0, -0.2, 0), (0, 0.05, 0), 0.017, 0.017, "", sides=8)
        for y in (-0.15, -0.08, -0.01):
            b.box("wrap", (0, y, 0), (0.04, 0.012, 0.036), "", rotation=euler_matrix3(0, 45, 0))
        b.loft_y("guard", [(0.05, 0.045, 0.04, 0, 0), (0.065, 0.045, 0.04, 0, 0)], "", segments=10)
        rings = []
        n = 8
        for k in range(n + 1):
            t = k / n
            y = 0.065 + 0.78 * t
            z = -0.05 * t * t
            w = 0.018 * (1.0 - 0.85 * t ** 3)
            rings.append([(0.0, y, z + w), (0.004, y, z), (0.0, y, z - w * 0.6), (-0.004, y, z)])
        rings[-1] = [(0.0, 0.86, -0.05)] * 4
        b.rings("blade", rings, "", cap_start=True, cap_end=False)
    elif kind == "scythe":  # a long shaft, the curved blade at the top facing forward
        mats = {"shaft": (0.3, 0.2, 0.15), "band": (0.75, 0.75, 0.8), "blade": (0.3, 0.3, 0.35),
                "edge": (0.75, 0.4, 0.95)}
        b.tube("shaft", (0, -0.36, 0), (0, 0.95, 0), 0.018, 0.016, "", sides=8, rings_between=3)
        for y in (-0.36, 0.0, 0.9):
            b.loft_y("band", [(y - 0.02, 0.022, 0.022, 0, 0), (y + 0.02, 0.022, 0.022, 0, 0)], "",
                     segments=8)
        rings = []
        n = 10
        for k in range(n + 1):
            t = k / n
            a = math.radians(10 + 110 * t)
            r = 0.42
            cy, cz = 0.95 - r * (1 - math.cos(a)) * 0.35, r * math.sin(a)
            w = 0.06 * (1 - t) + 0.003
            rings.append([(0.0, cy + w, cz), (0.008, cy, cz), (0.0, cy - w * 1.4, cz),
                          (-0.008, cy, cz)])
        b.rings("blade", rings, "", cap_start=True, cap_end=True)
        b.box("edge", (0, 0.9, 0.0), (0.05, 0.08, 0.05), "")
    else:
        raise ValueError(kind)
    return b, mats


WEAPONS = [("weapon_cosplay_sword", "cosplay_sword", "A_CosplaySword"),
           ("weapon_kendo", "kendo", "B_Kendo"),
           ("weapon_katana", "katana", "C_Katana"),
           ("weapon_scythe", "scythe", "D_Scythe")]
