#!/usr/bin/env python3
"""Writes the school (floor, buildings, doors, routes, zones) into assets/scenes/MainScene.json.

The school is the root object "School" of the scene file, together with the file's "navigation"
section. Only those two are replaced: every other object, template and section of the file stays
exactly as it is, byte for byte, so the player, camera rig, HUD and menus can be edited by hand in
the same file. Run it again after changing the layout below; the output is deterministic.

    tools/generate_school.py                 # rewrite assets/scenes/MainScene.json
    tools/generate_school.py --check         # exit 1 when the file is not what this would write
    tools/generate_school.py --scene FILE    # another scene file

Layout (metres; x to the right, y up, z forward; the floor's top is y = 0):

    z 90 +--------------------------------------------------------------+
         | W staff |   |        pool (bikini club)         |   | E art  |
         |  room   | W +------------ bikini door ----------+ E |  room  |
         |         |   |          sports field             |   |        |
         |         | c +-------- gym (sport club) ---------+ c |        |
         | W class | o |                                   | o | E class|
         |   two   | r +------- sport club door ---------- + r |  two   |
         |         | r   central hall: the teacher patrols   r |        |
         |         | i +------- computer room (nerds) -----+ i |        |
         | W class | d |                                   | d | E class|
         |   one   | o +---------- classroom doors --------+ o |  one   |
         |         | r        south yard (entrance)          r |        |
    z-26 +--------------------------------------------------------------+
        x -12     -4.5 1.5                              35.7  41.7     50

The west corridor runs along x = -1.5 and the east one along x = 38.7, the whole length of the
school; the central hall crosses between them at z 12 .. 22. Every way from the south half (the
nerds) to the north half (the sport and bikini clubs) crosses the teacher's patrol there.
"""
import argparse
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_SCENE = os.path.join(HERE, "..", "assets", "scenes", "MainScene.json")

# What the navigation mesh is built for (the students' and the teacher's agents).
NAVIGATION = {"agent_radius": 0.4, "agent_height": 1.8, "step_height": 0.3, "max_slope": 45}

WALL_HEIGHT = 3.0
WALL_THICKNESS = 0.4
DOOR_WIDTH = 2.4
DOOR_HEIGHT = 2.4

# Every shape is drawn by a renderer component beside its collider (the renderer does not read
# colliders): "shape" box | capsule | sphere | plane, one "color", "size" as the collider's
# extents (spheres by diameter, planes x by z facing up).
RENDERER = "MeshRenderer"

COLOURS = {
    "ground": [0.55, 0.6, 0.5],
    "outer": [0.75, 0.72, 0.68],
    "classroom": [0.93, 0.87, 0.72],
    "staff": [0.7, 0.75, 0.85],
    "computer": [0.55, 0.7, 0.9],
    "gym": [0.95, 0.6, 0.35],
    "pool": [0.4, 0.8, 0.9],
    "art": [0.85, 0.65, 0.85],
    "hall": [0.85, 0.3, 0.3],
    "field": [0.35, 0.65, 0.35],
    "water": [0.25, 0.55, 0.95],
    "status": [0.9, 0.9, 0.2],
    "pickup": [1.0, 0.8, 0.1],
    "greeting": [0.95, 0.5, 0.75],
    "door": [0.55, 0.35, 0.2],
}

# The fixed coordinates of the game that must lie on walkable ground.
RESPAWN_SPOTS = [(-1.5, 1, -16), (-1.5, 1, 80), (38.7, 1, -15.56), (38.7, 1, 68)]
PLAYER_CATCH_SPOT = (4.475, 0, 16.902)
TEACHER_CATCH_SPOT = (4.5, 0, 15.058)

CAMPUS = (-12.0, -26.0, 50.0, 90.0)  # x0, z0, x1, z1


def r(v):
    """A number as the file writes it: short, and the same on every run."""
    v = round(float(v), 4)
    if v == int(v):
        return int(v)
    return v


def vec(*vs):
    return [r(v) for v in vs]


def shape(obj, kind, size, colour):
    if RENDERER:
        obj.setdefault("components", []).append(
            {"type": RENDERER, "shape": kind, "color": colour, "size": size})
    return obj


def box(name, centre, size, colour, walkable=False):
    """A static box of level geometry: floor when walkable, an obstacle otherwise."""
    comp = {"type": "BoxCollider", "static": True, "size": vec(*size)}
    if walkable:
        comp["walkable"] = True
    obj = {"name": name, "position": vec(*centre), "components": [comp]}
    shape(obj, "box", vec(*size), COLOURS[colour])
    if walkable:
        obj["components"][-1]["cast_shadows"] = False  # nothing stands under a floor
    return obj


def marking(name, centre, size_x, size_z, colour):
    """A painted area on the floor: drawn only, no collider."""
    obj = {"name": name, "position": vec(centre[0], 0.01, centre[1])}
    return shape(obj, "plane", vec(size_x, 1, size_z), COLOURS[colour])


def wall_segments(a, b, gaps):
    """Pieces of the line a..b (a < b) left when the gaps (centre, width) are cut out."""
    pieces, at = [], a
    for centre, width in sorted(gaps):
        lo, hi = centre - width / 2, centre + width / 2
        if lo > at:
            pieces.append((at, lo))
        at = max(at, hi)
    if at < b:
        pieces.append((at, b))
    return [(lo, hi) for lo, hi in pieces if hi - lo > 0.01]


def corner_segments(length, gaps):
    """Wall pieces of a side of `length`; pieces at the corners reach half a wall further, so
    that the corners close, while the openings keep their whole width."""
    t = WALL_THICKNESS / 2
    return [(lo - t if lo <= 0 else lo, hi + t if hi >= length else hi)
            for lo, hi in wall_segments(0, length, gaps)]


class Room:
    """A rectangular building: four walls with door openings. `doors` maps a side ("north",
    "south", "east", "west") to a list of (offset along the side from its low end, door name,
    door kind)."""

    def __init__(self, name, x0, z0, x1, z1, colour, doors):
        self.name, self.colour = name, colour
        self.x0, self.z0, self.x1, self.z1 = x0, z0, x1, z1
        self.doors = doors

    def door_spots(self):
        """(name, kind, centre, side) of every door opening."""
        out = []
        for side, entries in self.doors.items():
            for offset, name, kind in entries:
                if side in ("north", "south"):
                    z = self.z1 if side == "north" else self.z0
                    out.append((name, kind, (self.x0 + offset, 0, z), side))
                else:
                    x = self.x1 if side == "east" else self.x0
                    out.append((name, kind, (x, 0, self.z0 + offset), side))
        return out

    def objects(self):
        walls = []
        t, h = WALL_THICKNESS, WALL_HEIGHT
        for side in ("south", "north", "west", "east"):
            gaps = [(offset, DOOR_WIDTH) for offset, _, _ in self.doors.get(side, [])]
            if side in ("south", "north"):
                z = self.z0 if side == "south" else self.z1
                for i, (lo, hi) in enumerate(corner_segments(self.x1 - self.x0, gaps)):
                    walls.append(box("%sWall%d" % (side.capitalize(), i + 1),
                                     (self.x0 + (lo + hi) / 2, h / 2, z), (hi - lo, h, t),
                                     self.colour))
                # Lintels above the openings, so the building reads as one from outside.
                for i, (offset, _, _) in enumerate(self.doors.get(side, [])):
                    walls.append(box("%sLintel%d" % (side.capitalize(), i + 1),
                                     (self.x0 + offset, (DOOR_HEIGHT + h) / 2, z),
                                     (DOOR_WIDTH, h - DOOR_HEIGHT, t), self.colour))
            else:
                x = self.x0 if side == "west" else self.x1
                for i, (lo, hi) in enumerate(corner_segments(self.z1 - self.z0, gaps)):
                    walls.append(box("%sWall%d" % (side.capitalize(), i + 1),
                                     (x, h / 2, self.z0 + (lo + hi) / 2), (t, h, hi - lo),
                                     self.colour))
                for i, (offset, _, _) in enumerate(self.doors.get(side, [])):
                    walls.append(box("%sLintel%d" % (side.capitalize(), i + 1),
                                     (x, (DOOR_HEIGHT + h) / 2, self.z0 + offset),
                                     (t, h - DOOR_HEIGHT, DOOR_WIDTH), self.colour))
        return {"name": self.name, "children": walls}


# Door kinds: "classroom" opens for anyone standing in it, "npc" for students only, "sport" for
# the player once the sport club respects her, "bikini" for anyone stepping in.
ROOMS = [
    Room("ClassroomW1", -12, -8, -4.5, 8, "classroom", {"east": [(8, "ClassroomW1Door", "classroom")]}),
    Room("ClassroomW2", -12, 26, -4.5, 42, "classroom", {"east": [(8, "ClassroomW2Door", "classroom")]}),
    Room("StaffRoom", -12, 58, -4.5, 74, "staff", {"east": [(8, "StaffRoomDoor", "npc")]}),
    Room("ClassroomE1", 41.7, -8, 50, 8, "classroom", {"west": [(8, "ClassroomE1Door", "classroom")]}),
    Room("ClassroomE2", 41.7, 26, 50, 42, "classroom", {"west": [(8, "ClassroomE2Door", "classroom")]}),
    Room("ArtRoom", 41.7, 58, 50, 74, "art", {"west": [(8, "ArtRoomDoor", "classroom")]}),
    # The nerds' computer room: open to the south yard and to the central hall.
    Room("ComputerRoom", 6, -6, 30, 10, "computer",
         {"south": [(6, "ComputerRoomSouthDoor", "classroom"), (18, "ComputerRoomYardDoor", "classroom")],
          "north": [(12, "ComputerRoomHallDoor", "classroom")]}),
    # The gym: the player enters through the sport club door only.
    Room("Gym", 6, 26, 30, 46, "gym", {"south": [(12, "SportClubDoor", "sport")]}),
    # The pool hall of the bikini club, entered from the sports field.
    Room("PoolHall", 6, 70, 30, 86, "pool", {"south": [(12, "BikiniClubDoor", "bikini")]}),
]


def ground():
    x0, z0, x1, z1 = CAMPUS
    t, h = WALL_THICKNESS, WALL_HEIGHT
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    children = [box("Floor", (cx, -0.5, cz), (x1 - x0, 1, z1 - z0), "ground", walkable=True)]
    children += [
        box("OuterWallSouth", (cx, h / 2, z0), (x1 - x0 + t, h, t), "outer"),
        box("OuterWallNorth", (cx, h / 2, z1), (x1 - x0 + t, h, t), "outer"),
        box("OuterWallWest", (x0, h / 2, cz), (t, h, z1 - z0 + t), "outer"),
        box("OuterWallEast", (x1, h / 2, cz), (t, h, z1 - z0 + t), "outer"),
    ]
    # Painted areas (drawn only, no collider): where the teacher walks, the field, the pool.
    children += [
        marking("CentralHallMarking", (18.6, 17), 43, 10, "hall"),
        marking("SportsFieldMarking", (18, 58), 24, 20, "field"),
        marking("PoolWater", (18, 80), 18, 8, "water"),
    ]
    return {"name": "Ground", "children": children}


DOOR_SCRIPTS = {"classroom": "ClassRoomDoorScript", "npc": "DoorScript",
                "sport": "SportClubDoorScript", "bikini": "BikiniClubDoorScript"}


def doors():
    """One door in each opening: the template's leaf spans the opening along x from its hinge, so
    doors in walls that run along z are turned a quarter."""
    out = []
    for room in ROOMS:
        for name, kind, (x, y, z), side in room.door_spots():
            door = {"name": name, "template": "SchoolDoor", "position": vec(x, 0, z),
                    "components": [{"type": DOOR_SCRIPTS[kind]}]}
            if side in ("east", "west"):
                door["rotation"] = [0, 90, 0]
            out.append(door)
    return out


# Routes: loops of points on walkable ground, one list per student (rotated so that students of
# one loop set out towards different points).
NERD_LOOPS = [
    [(10, -16), (26, -16), (26, -2), (10, -2)],          # yard and computer room
    [(-1.5, -20), (18, -20), (18, 4), (-1.5, 4)],        # west corridor, yard, room
]
SPORT_LOOPS = [
    [(10, 52), (26, 52), (26, 64), (10, 64)],            # laps of the sports field
    [(10, 30), (26, 30), (26, 42), (10, 42)],            # the gym floor
    [(-1.5, 48), (-1.5, 64), (10, 58), (24, 50), (38.7, 48)],  # corridors to the field
]
BIKINI_LOOPS = [
    [(10, 74), (26, 74), (26, 83), (10, 83)],            # round the pool
    [(14, 66), (22, 66), (18, 76)],                      # field and pool door
    [(38.7, 76), (38.7, 86), (-1.5, 86), (-1.5, 76), (18, 68)],  # the north corridors
]
TEACHER_ROUTE = [(-1.5, 17), (10, 17), (20, 17), (30, 17), (38.7, 17)]
CLUBS = [("Nerd", NERD_LOOPS, 5), ("Sport", SPORT_LOOPS, 10), ("Bikini", BIKINI_LOOPS, 15)]


def routes():
    children = []
    for club, loops, count in CLUBS:
        students = []
        for i in range(count):
            loop = loops[i % len(loops)]
            shift = (i // len(loops)) % len(loop)
            pts = loop[shift:] + loop[:shift]
            students.append({"name": "%s%d" % (club, i + 1), "children": [
                {"name": "P%d" % (k + 1), "position": vec(x, 0, z)} for k, (x, z) in enumerate(pts)]})
        children.append({"name": club, "children": students})
    children.append({"name": "Teacher", "children": [
        {"name": "P%d" % (k + 1), "position": vec(x, 0, z)} for k, (x, z) in enumerate(TEACHER_ROUTE)]})
    return {"name": "Routes", "children": children}


def route_paths(club, index):
    """Scene references to the points of one student's route."""
    loops = dict((c, l) for c, l, _ in CLUBS)[club]
    n = len(loops[index % len(loops)])
    return ["@School/Routes/%s/%s%d/P%d" % (club, club, index + 1, k + 1) for k in range(n)]


# Each at a point of one or more routes: a defeated student's capsule is off until it is within
# 5 m of its current route point, so a box elsewhere would never see it.
STATUS_BOXES = [(10, -16), (18, -20), (10, 52), (10, 30), (-1.5, 64), (10, 74), (22, 66),
                (38.7, 86)]


def status_boxes():
    return {"name": "StatusBoxes", "children": [
        shape({"name": "StatusBox%d" % (i + 1), "tag": "StatusBox", "position": vec(x, 0, z),
               "components": [{"type": "BoxCollider", "trigger": True, "size": [3, 2, 3],
                               "center": [0, 1, 0]}]},
              "plane", [3, 1, 3], COLOURS["status"])
        for i, (x, z) in enumerate(STATUS_BOXES)]}


PICKUPS = [(-8, 16), (45, 16), (18, -23.5), (-8, 48), (45, 50), (34, 80)]


def pickups():
    return {"name": "Pickups", "children": [
        shape({"name": "Pickup%d" % (i + 1), "tag": "Quests", "position": vec(x, 0.6, z),
               "components": [{"type": "SphereCollider", "trigger": True, "radius": 0.5},
                              {"type": "QuestPickup"}]},
              "sphere", [1, 1, 1], COLOURS["pickup"])
        for i, (x, z) in enumerate(PICKUPS)]}


# The named characters and where they stand; each greets (or watches) inside its zone.
CHARACTERS = [("AnkoSagara", (3, -20), 3.0), ("NagisaIbuki", (-3.6, 30), 3.0),
              ("RiruvoUehara", (40.8, 4), 3.0), ("Vaduzo", (32.5, 54), 4.0)]


def spots():
    """Markers of the fixed coordinates, so tests and tools find them by name."""
    children = [{"name": "Respawn%d" % (i + 1), "position": vec(*p)}
                for i, p in enumerate(RESPAWN_SPOTS)]
    children.append({"name": "PlayerCatchSpot", "position": vec(*PLAYER_CATCH_SPOT)})
    children.append({"name": "TeacherCatchSpot", "position": vec(*TEACHER_CATCH_SPOT)})
    children += [{"name": "%sSpot" % name, "position": vec(x, 0, z)}
                 for name, (x, z), _ in CHARACTERS]
    return {"name": "Spots", "children": children}


# --- who is in the school -------------------------------------------------------------------

CLUB_COLOURS = {"Nerd": [0.3, 0.5, 0.95], "Sport": [1.0, 0.55, 0.15], "Bikini": [1.0, 0.45, 0.7]}
CLUB_SCRIPTS = {"Nerd": "NerdNPCScript", "Sport": "SportClubNPCScript",
                "Bikini": "BikiniClubNPCScript"}
CLUB_CONTROLLERS = {"Nerd": "animators/nerd_student.json", "Sport": "animators/sport_student.json",
                    "Bikini": "animators/bikini_student.json"}


# The model each person draws in place of the capsule (the capsule stays, for a model that fails
# to load).
CLUB_MODELS = {"Nerd": "models/student_nerd.glb", "Sport": "models/student_sport.glb",
               "Bikini": "models/student_bikini.glb"}


def model_look(file):
    return {"type": "ModelRenderer", "model": file}


def capsule_look(colour, radius=0.3, height=1.7):
    return {"type": RENDERER, "shape": "capsule", "color": colour,
            "size": [r(radius * 2), r(height), r(radius * 2)], "center": [0, r(height / 2), 0]}


def student_template(club):
    return {
        "tag": "NPC",
        "components": [
            {"type": "NavMeshAgent", "speed": 2.5, "radius": 0.3, "acceleration": 100},
            {"type": "CapsuleCollider", "center": [0, 0.85, 0], "radius": 0.3, "height": 1.7,
             "trigger": True},
            {"type": "Animator", "controller": CLUB_CONTROLLERS[club]},
            {"type": CLUB_SCRIPTS[club], "effectToPlay": "@prefab:StudentSlash",
             "instancePlace": "@./HitPoint"},
            capsule_look(CLUB_COLOURS[club]),
            model_look(CLUB_MODELS[club]),
            {"type": "AudioSource"},
            {"type": "GameSounds", "student_hit": "sounds/student_hit.wav",
             "wrong_weapon": "sounds/wrong_weapon.wav", "defeat": "sounds/defeat.wav",
             "cry": "sounds/cry.wav"},
        ],
        "children": [{"name": "HitPoint", "position": [0, 1.2, 0.4]}],
    }


def templates():
    """The scene's templates this generator owns (every other template stays as it is)."""
    out = {"%sStudent" % club: student_template(club) for club in ("Nerd", "Sport", "Bikini")}
    out["SchoolTeacher"] = {
        "tag": "Teacher",
        "components": [
            {"type": "NavMeshAgent", "speed": 2, "radius": 0.3, "acceleration": 100},
            {"type": "SphereCollider", "radius": 4, "trigger": True},
            {"type": "Animator", "controller": "animators/teacher.json"},
            {"type": "SenseiScript", "blockingPanel": "@UI Root/GameOverPanel",
             "WarningLabel": "@UI Root/UI/WarningLabel"},
            capsule_look([0.45, 0.1, 0.15], 0.35, 1.85),
            model_look("models/teacher.glb"),
            {"type": "AudioSource"},
            {"type": "GameSounds", "alert": "sounds/alert.wav", "caught": "sounds/caught.wav",
             "game_over": "sounds/game_over.wav", "revive": "sounds/revive.wav"},
        ],
    }
    out["SchoolGreeter"] = {
        "components": [
            {"type": "Animator", "controller": "animators/greeter.json"},
            {"type": "SphereCollider", "radius": 2, "trigger": True},
        ],
    }
    out["SchoolDoor"] = {
        "components": [
            {"type": "Animator", "controller": "animators/door.json"},
            {"type": "BoxCollider", "size": [2.4, 2.5, 3], "center": [0, 1.25, 0], "trigger": True},
        ],
        # The leaf turns about its hinge at one side of the opening; its collider keeps the
        # player out while it is shut (not level geometry: students walk through doorways).
        "children": [{"name": "Leaf", "position": [-1.2, 0, 0], "components": [
            {"type": "BoxCollider", "size": [2.4, 2.4, 0.1], "center": [1.2, 1.2, 0]},
            {"type": RENDERER, "shape": "box", "color": COLOURS["door"], "size": [2.4, 2.4, 0.1],
             "center": [1.2, 1.2, 0]}]}],
    }
    return out


def students():
    clubs = []
    for club, loops, count in CLUBS:
        members = []
        for i in range(count):
            loop = loops[i % len(loops)]
            shift = (i // len(loops)) % len(loop)
            x, z = (loop[shift:] + loop[:shift])[0]
            members.append({"name": "%s%d" % (club, i + 1), "template": "%sStudent" % club,
                            "position": vec(x, 0, z),
                            "fields": {"%s.points" % CLUB_SCRIPTS[club]: route_paths(club, i)}})
        clubs.append({"name": club, "children": members})
    return {"name": "Students", "children": clubs}


def teacher():
    points = ["@School/Routes/Teacher/P%d" % (k + 1) for k in range(len(TEACHER_ROUTE))]
    return {"name": "Sensei", "template": "SchoolTeacher", "position": [20, 0, 17],
            "fields": {"SenseiScript.points": points}}


# What each named character says when the player holds the action button beside her.
LINES = {"AnkoSagara": "Anko:早上好!今天也要加油哦。",
         "NagisaIbuki": "Nagisa:社团活动可别迟到了!",
         "RiruvoUehara": "Riruvo:放学后一起去游泳池吗?"}
CHARACTER_COLOURS = {"AnkoSagara": [0.95, 0.85, 0.3], "NagisaIbuki": [0.6, 0.9, 0.5],
                     "RiruvoUehara": [0.7, 0.5, 0.95], "Vaduzo": [0.9, 0.4, 0.3]}


def characters():
    out = []
    for name, (x, z), _ in CHARACTERS:
        look = capsule_look(CHARACTER_COLOURS[name])
        model = model_look("models/%s.glb" % re.sub(r"(?<!^)([A-Z])", r"_\1", name).lower())
        if name == "Vaduzo":
            out.append({"name": name, "position": vec(x, 0, z), "components": [
                {"type": "SphereCollider", "radius": 2, "trigger": True},
                {"type": "VaduzoScript"}, look, model]})
        else:
            out.append({"name": name, "template": "SchoolGreeter", "position": vec(x, 0, z),
                        "components": [{"type": name + "Script"},
                                       {"type": "ConversationScript", "line": LINES[name]},
                                       look, model]})
    return {"name": "Characters", "children": out}


def school():
    door_objects = doors()
    # Warm daylight from high in the south-west; the shade is tinted by a blue sky above and warm
    # ground light below.
    sun = {"name": "Sun", "position": [0, 30, 0], "rotation": [50, 30, 0],
           "components": [{"type": "Light", "color": [1, 0.96, 0.88], "intensity": 1,
                           "ambient": 0.45, "sky_color": [0.85, 0.92, 1.05],
                           "ground_color": [0.95, 0.85, 0.72], "shadows": True,
                           "shadow_distance": 40}]}
    return {"name": "School", "children": [
        sun,
        ground(),
        {"name": "Buildings", "children": [room.objects() for room in ROOMS]},
        {"name": "Doors", "children": door_objects},
        routes(),
        status_boxes(),
        pickups(),
        spots(),
        students(),
        teacher(),
        characters(),
    ]}


# --- writing the file --------------------------------------------------------------------------

def dump(obj, indent):
    """An object of the tree: one line when it has no children, else its children one a line."""
    pad = " " * indent
    head = {k: v for k, v in obj.items() if k != "children"}
    text = json.dumps(head, ensure_ascii=False)
    if "children" not in obj:
        return pad + text
    kids = ",\n".join(dump(c, indent + 2) for c in obj["children"])
    return pad + text[:-1] + (", " if len(head) else "") + '"children": [\n' + kids + "\n" + pad + "]}"


class Scan:
    """Finds where values lie in a JSON text, so parts can be replaced without touching the rest."""

    def __init__(self, text):
        self.t = text

    def ws(self, i):
        while i < len(self.t) and self.t[i] in " \t\r\n":
            i += 1
        return i

    def string_end(self, i):
        i += 1
        while self.t[i] != '"':
            i += 2 if self.t[i] == "\\" else 1
        return i + 1

    def value_end(self, i):
        c = self.t[i]
        if c == '"':
            return self.string_end(i)
        if c in "{[":
            close = "}" if c == "{" else "]"
            i = self.ws(i + 1)
            if self.t[i] == close:
                return i + 1
            while True:
                if c == "{":
                    i = self.ws(self.string_end(i))
                    i = self.ws(i + 1)  # the colon
                i = self.ws(self.value_end(i))
                if self.t[i] == close:
                    return i + 1
                i = self.ws(i + 1)  # the comma
        while i < len(self.t) and self.t[i] not in ",}] \t\r\n":
            i += 1
        return i

    def members(self, i):
        """(key, key start, value start, value end) of the object starting at i."""
        out = []
        i = self.ws(i + 1)
        while self.t[i] != "}":
            ke = self.string_end(i)
            key = json.loads(self.t[i:ke])
            vs = self.ws(self.ws(ke) + 1)
            ve = self.value_end(vs)
            out.append((key, i, vs, ve))
            i = self.ws(ve)
            if self.t[i] == ",":
                i = self.ws(i + 1)
        return out

    def items(self, i):
        """(start, end) of every element of the array starting at i."""
        out = []
        i = self.ws(i + 1)
        while self.t[i] != "]":
            e = self.value_end(i)
            out.append((i, e))
            i = self.ws(e)
            if self.t[i] == ",":
                i = self.ws(i + 1)
        return out


def splice(text, school_text, navigation_text, owned_templates):
    json.loads(text)  # a broken file is reported by the parser, not half-rewritten
    scan = Scan(text)
    root = scan.ws(0)
    top = {k: (ks, vs, ve) for k, ks, vs, ve in scan.members(root)}
    edits = []  # (start, end, replacement), applied from the back
    if "objects" not in top:
        raise SystemExit("the scene file has no \"objects\" array")
    _, os_, oe = top["objects"]
    items = scan.items(os_)
    school = [(s, e) for s, e in items if json.loads(text[s:e]).get("name") == "School"]
    if len(school) > 1:
        raise SystemExit("the scene file has more than one root object named \"School\"")
    if school:
        edits.append((school[0][0], school[0][1], school_text.lstrip()))
    elif items:
        edits.append((items[-1][1], items[-1][1], ",\n" + school_text))
    else:
        edits.append((os_ + 1, os_ + 1, "\n" + school_text + "\n  "))
    if "navigation" in top:
        _, vs, ve = top["navigation"]
        edits.append((vs, ve, navigation_text))
    else:
        _, vs, ve = top.get("scene", (None, root + 1, root + 1))
        sep = "," if "scene" in top else ""
        edits.append((ve, ve, sep + '\n  "navigation": ' + navigation_text + ("" if sep else ",")))
    if owned_templates:
        if "templates" not in top:
            raise SystemExit("the scene file has no \"templates\" section")
        _, ts, te = top["templates"]
        members = {k: (ks, vs, ve) for k, ks, vs, ve in scan.members(ts)}
        added = []
        for name, value in owned_templates.items():
            one = json.dumps(value, ensure_ascii=False)
            if name in members:
                _, vs, ve = members[name]
                edits.append((vs, ve, one))
            else:
                added.append("    %s: %s" % (json.dumps(name), one))
        if added:
            body_end = scan.ws(ts + 1) if not members else max(ve for _, _, ve in members.values())
            sep = ",\n" if members else "\n"
            edits.append((body_end, body_end, sep + ",\n".join(added) + ("" if members else "\n  ")))
    for s, e, rep in sorted(edits, reverse=True):
        text = text[:s] + rep + text[e:]
    json.loads(text)
    return text


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--scene", default=DEFAULT_SCENE)
    ap.add_argument("--check", action="store_true", help="only tell whether the file is current")
    args = ap.parse_args()
    with open(args.scene, encoding="utf-8") as f:
        old = f.read()
    new = splice(old, dump(school(), 4), json.dumps(NAVIGATION), templates())
    if args.check:
        if new != old:
            print("%s is not what tools/generate_school.py writes; run it" % args.scene)
            return 1
        return 0
    if new != old:
        tmp = args.scene + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(new)
        os.replace(tmp, args.scene)
    return 0


if __name__ == "__main__":
    sys.exit(main())
