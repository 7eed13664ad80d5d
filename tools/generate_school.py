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
    "ground": [0.92, 0.9, 0.84],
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


# How level geometry looks: a texture laid over it in world space, one repeat every `tile` metres.
WALL_LOOK = {"texture": "textures/wall.png", "tile": WALL_HEIGHT}
GROUND_LOOK = {"texture": "textures/paving.png", "tile": 2}


def box(name, centre, size, colour, walkable=False, look=None):
    """A static box of level geometry: floor when walkable, an obstacle otherwise."""
    comp = {"type": "BoxCollider", "static": True, "size": vec(*size)}
    if walkable:
        comp["walkable"] = True
    obj = {"name": name, "position": vec(*centre), "components": [comp]}
    shape(obj, "box", vec(*size), COLOURS[colour])
    obj["components"][-1].update(look or {})
    if walkable:
        obj["components"][-1]["cast_shadows"] = False  # nothing stands under a floor
    return obj


def marking(name, centre, size_x, size_z, colour, height=0.01, look=None):
    """A painted area on the floor: drawn only, no collider. The renderer draws planes pulled
    towards the eye, and markings lie above the rooms' floors (0.005), so none fights another."""
    obj = {"name": name, "position": vec(centre[0], height, centre[1])}
    shape(obj, "plane", vec(size_x, 1, size_z), COLOURS[colour])
    obj["components"][-1].update(look or {})
    return obj


def clip_drawing(obj, axis, lo, hi):
    """Shortens the drawn box of `obj` (not its collider) so that it leaves out lo..hi along
    `axis` (0 x, 2 z): where a building stands on the outer wall, the outer wall alone is drawn, so
    no two faces lie in one plane."""
    drawn = obj["components"][-1]
    if drawn["type"] != RENDERER:
        return obj
    centre = obj["position"][axis]
    a, b = centre - drawn["size"][axis] / 2, centre + drawn["size"][axis] / 2
    if b <= lo or a >= hi:
        return obj
    if a >= lo and b <= hi:
        obj["components"].pop()  # wholly inside: the outer wall draws it
        return obj
    a, b = (hi, b) if a >= lo else (a, lo)
    drawn["size"][axis] = r(b - a)
    drawn["center"] = [0, 0, 0]
    drawn["center"][axis] = r((a + b) / 2 - centre)
    return obj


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
                                     self.colour, look=WALL_LOOK))
                # Lintels above the openings, so the building reads as one from outside.
                for i, (offset, _, _) in enumerate(self.doors.get(side, [])):
                    walls.append(box("%sLintel%d" % (side.capitalize(), i + 1),
                                     (self.x0 + offset, (DOOR_HEIGHT + h) / 2, z),
                                     (DOOR_WIDTH, h - DOOR_HEIGHT, t), self.colour,
                                     look=WALL_LOOK))
            else:
                x = self.x0 if side == "west" else self.x1
                for i, (lo, hi) in enumerate(corner_segments(self.z1 - self.z0, gaps)):
                    walls.append(box("%sWall%d" % (side.capitalize(), i + 1),
                                     (x, h / 2, self.z0 + (lo + hi) / 2), (t, h, hi - lo),
                                     self.colour, look=WALL_LOOK))
                for i, (offset, _, _) in enumerate(self.doors.get(side, [])):
                    walls.append(box("%sLintel%d" % (side.capitalize(), i + 1),
                                     (x, (DOOR_HEIGHT + h) / 2, self.z0 + offset),
                                     (t, h - DOOR_HEIGHT, DOOR_WIDTH), self.colour,
                                     look=WALL_LOOK))
        # Walls standing on the outer wall's band are drawn by the outer wall alone.
        x0, _, x1, _ = CAMPUS
        for wall in walls:
            clip_drawing(wall, 0, x0 - t / 2, x0 + t / 2)
            clip_drawing(wall, 0, x1 - t / 2, x1 + t / 2)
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
    children = [box("Floor", (cx, -0.5, cz), (x1 - x0, 1, z1 - z0), "ground", walkable=True,
                    look=GROUND_LOOK)]
    children += [
        box("OuterWallSouth", (cx, h / 2, z0), (x1 - x0 + t, h, t), "outer", look=WALL_LOOK),
        box("OuterWallNorth", (cx, h / 2, z1), (x1 - x0 + t, h, t), "outer", look=WALL_LOOK),
        box("OuterWallWest", (x0, h / 2, cz), (t, h, z1 - z0 + t), "outer", look=WALL_LOOK),
        box("OuterWallEast", (x1, h / 2, cz), (t, h, z1 - z0 + t), "outer", look=WALL_LOOK),
    ]
    # Painted areas (drawn only, no collider): where the teacher walks, the field, the pool.
    children += [
        marking("CentralHallMarking", (18.6, 17), 43, 10, "hall"),
        marking("SportsFieldMarking", (18, 58), 24, 20, "field",
                look={"texture": "textures/grass.png", "tile": 4}),
        marking("PoolWater", (18, 80), 18, 8, "water", height=0.02,
                look={"texture": "textures/water.png", "tile": 3}),
    ]
    return {"name": "Ground", "children": children}


# --- what each room holds ----------------------------------------------------------------------
# Props are drawn only: no colliders, so the navigation mesh, physics and every walk stay as they
# are. Each prop is one object with several renderers, each with its own offset ("center").

WOOD_DESK = [0.8, 0.62, 0.42]
METAL = [0.55, 0.57, 0.6]
DARK = [0.12, 0.12, 0.14]
BOARD_GREEN = [0.16, 0.38, 0.27]
SCREEN = [0.55, 0.85, 1.0]
CHALK = [0.95, 0.95, 0.9]
FRAME_WOOD = [0.45, 0.3, 0.18]
CHAIR = [0.3, 0.45, 0.7]


def part(kind, size, centre, colour, **extra):
    comp = {"type": RENDERER, "shape": kind, "color": colour, "size": vec(*size),
            "center": vec(*centre)}
    comp.update(extra)
    return comp


def prop(name, position, parts, rotation=None):
    obj = {"name": name, "position": vec(*position), "components": parts}
    if rotation is not None:
        obj["rotation"] = rotation
    return obj


def desk(name, at, s, computer=False):
    """A pupil's desk (long side along z) and chair; the pupil sits on the -s*x side looking
    towards +s*x."""
    parts = [
        part("box", (0.6, 0.05, 1.1), (0, 0.74, 0), WOOD_DESK),
        part("box", (0.5, 0.7, 0.05), (0, 0.36, -0.5), METAL),
        part("box", (0.5, 0.7, 0.05), (0, 0.36, 0.5), METAL),
        part("box", (0.42, 0.04, 0.42), (-s * 0.6, 0.45, 0), CHAIR),
        part("box", (0.04, 0.45, 0.42), (-s * 0.81, 0.7, 0), CHAIR),
        part("box", (0.36, 0.43, 0.36), (-s * 0.6, 0.22, 0), METAL, cast_shadows=False),
    ]
    if computer:
        parts += [
            part("box", (0.06, 0.42, 0.62), (s * 0.15, 1.03, 0), DARK),
            part("box", (0.01, 0.34, 0.54), (s * 0.115, 1.03, 0), SCREEN, cast_shadows=False),
            part("box", (0.08, 0.06, 0.2), (s * 0.18, 0.79, 0), DARK),
            part("box", (0.16, 0.02, 0.44), (-s * 0.1, 0.775, 0), [0.85, 0.85, 0.88]),
            part("box", (0.4, 0.42, 0.2), (0, 0.21, 0.32), [0.82, 0.82, 0.84]),
        ]
    return prop(name, at, parts)


def blackboard(name, at, yaw, width=4.0):
    """A green board with a wooden frame and a chalk ledge; its face looks along the object's +z."""
    return prop(name, at, [
        part("box", (width + 0.2, 1.5, 0.06), (0, 1.75, 0), FRAME_WOOD),
        part("box", (width, 1.3, 0.04), (0, 1.75, 0.04), BOARD_GREEN),
        part("box", (width, 0.05, 0.14), (0, 1.02, 0.08), FRAME_WOOD),
        part("box", (1.3, 0.04, 0.01), (-0.6, 2.05, 0.065), CHALK, cast_shadows=False),
        part("box", (0.9, 0.04, 0.01), (-0.8, 1.85, 0.065), CHALK, cast_shadows=False),
        part("box", (0.5, 0.04, 0.01), (0.9, 1.6, 0.065), CHALK, cast_shadows=False),
    ], rotation=[0, yaw, 0])


def classroom(room, board_on_west):
    """Desks in rows facing a board on the wall away from the door, the teacher's desk in front."""
    s = -1 if board_on_west else 1
    board_x = room.x0 + 0.25 if board_on_west else room.x1 - 0.25
    mid = (room.z0 + room.z1) / 2
    out = [blackboard(room.name + "Board", (board_x, 0, mid), 90 if board_on_west else -90),
           prop(room.name + "TeacherDesk", (board_x - s * 1.4, 0, mid - 3), [
               part("box", (0.8, 0.8, 1.6), (0, 0.4, 0), [0.62, 0.44, 0.28]),
               part("box", (0.3, 0.03, 0.4), (0, 0.815, 0.3), CHALK, cast_shadows=False)])]
    k = 0
    for col in range(3):
        x = board_x - s * (2.8 + col * 1.5)
        for row in range(4):
            k += 1
            out.append(desk("%sDesk%d" % (room.name, k), (x, 0, mid - 4.8 + row * 2.2), s))
    return out


def computer_room(room):
    """Computers along the side walls and at two islands by the north wall, clear of the nerds'
    walks (along z = -2 and z = 4, and x = 10, 18 and 26)."""
    out = [blackboard("ComputerRoomWhiteboard", (room.x0 + 0.25, 0, 2), 90, 3.0)]
    out[0]["components"][1]["color"] = [0.93, 0.95, 0.97]  # a whiteboard
    k = 0
    for z in (-4.2, -0.4, 1.6, 6.4, 8.4):
        for x, s in ((room.x0 + 1.4, -1), (room.x1 - 1.4, 1)):
            k += 1
            out.append(desk("Computer%d" % k, (x, 0, z), s, computer=True))
    for x in (12.5, 14.5, 21.5, 23.5):
        k += 1
        out.append(desk("Computer%d" % k, (x, 0, 7.6), 1, computer=True))
    return out


def gym(room):
    """Blue mats in the middle, court lines, a basketball hoop on the north wall."""
    mats = [prop("Mat%d" % (i + 1), (14 + i * 2.05, 0, 36), [
        part("box", (2, 0.08, 4), (0, 0.04, 0), [0.2, 0.4, 0.85])]) for i in range(4)]
    white = [0.95, 0.95, 0.95]
    y = 0.012
    lines = prop("CourtLines", (18, 0, 36), [
        part("plane", (20, 1, 0.08), (0, y, -8), white),
        part("plane", (20, 1, 0.08), (0, y, 8), white),
        part("plane", (0.08, 1, 16), (-10, y, 0), white),
        part("plane", (0.08, 1, 16), (10, y, 0), white),
        part("plane", (20, 1, 0.08), (0, y, 0), white),
    ])
    hoop_z = room.z1 - 0.25
    ring = [part("box", (0.5, 0.03, 0.03), (0, 2.6, -0.75 + dz), [1, 0.45, 0.1]) for dz in (-0.22, 0.22)]
    ring += [part("box", (0.03, 0.03, 0.47), (dx, 2.6, -0.75), [1, 0.45, 0.1]) for dx in (-0.24, 0.24)]
    hoop = prop("BasketballHoop", (18, 0, hoop_z), [
        part("box", (1.8, 1.1, 0.05), (0, 2.85, -0.45), [0.97, 0.97, 0.97]),
        part("box", (0.6, 0.45, 0.06), (0, 2.75, -0.47), [0.9, 0.25, 0.15]),
        part("box", (0.1, 0.1, 0.45), (0, 2.85, -0.2), METAL),
    ] + ring)
    ball = prop("Basketball", (16.5, 0, 40), [part("sphere", (0.24, 0.24, 0.24), (0, 0.12, 0),
                                                   [0.95, 0.5, 0.15])])
    return mats + [lines, hoop, ball]


def pool(room):
    """A white rim round the water, lane ropes, loungers with towels by the south wall."""
    cx, cz, w, d = 18, 80, 18, 8
    rim = [0.95, 0.97, 0.98]
    out = [prop("PoolRim", (cx, 0, cz), [
        part("box", (w + 0.6, 0.1, 0.3), (0, 0.05, -d / 2 - 0.15), rim, cast_shadows=False),
        part("box", (w + 0.6, 0.1, 0.3), (0, 0.05, d / 2 + 0.15), rim, cast_shadows=False),
        part("box", (0.3, 0.1, d), (-w / 2 - 0.15, 0.05, 0), rim, cast_shadows=False),
        part("box", (0.3, 0.1, d), (w / 2 + 0.15, 0.05, 0), rim, cast_shadows=False),
        part("box", (w, 0.05, 0.06), (0, 0.05, -d / 6), [0.95, 0.3, 0.3], cast_shadows=False),
        part("box", (w, 0.05, 0.06), (0, 0.05, d / 6), [0.95, 0.95, 0.95], cast_shadows=False),
    ])]
    towels = [[1, 0.45, 0.7], [0.3, 0.8, 0.9], [1, 0.85, 0.3]]
    for i, towel in enumerate(towels):
        out.append(prop("Lounger%d" % (i + 1), (9 + i * 2.2, 0, room.z0 + 1.4), [
            part("box", (0.7, 0.3, 1.9), (0, 0.15, 0), [0.98, 0.98, 0.98]),
            part("box", (0.7, 0.5, 0.1), (0, 0.45, -0.9), [0.98, 0.98, 0.98]),
            part("box", (0.6, 0.02, 1.3), (0, 0.31, 0.1), towel, cast_shadows=False)]))
    return out


def staff_room(room):
    mid = (room.z0 + room.z1) / 2
    out = [prop("StaffTable", (room.x0 + 3.5, 0, mid), [
        part("box", (1.6, 0.06, 4), (0, 0.75, 0), WOOD_DESK),
        part("box", (1.4, 0.72, 3.6), (0, 0.36, 0), [0.5, 0.36, 0.22])])]
    out.append(prop("Bookshelf", (room.x0 + 0.45, 0, mid + 5), [
        part("box", (0.5, 2.2, 2.4), (0, 1.1, 0), FRAME_WOOD)] + [
        part("box", (0.42, 0.3, 2.2), (0.05, 0.35 + i * 0.55, 0), c, cast_shadows=False)
        for i, c in enumerate([[0.7, 0.2, 0.2], [0.2, 0.4, 0.7], [0.8, 0.7, 0.3], [0.3, 0.6, 0.35]])]))
    return out


def art_room(room):
    out = []
    for i in range(3):
        out.append(prop("Easel%d" % (i + 1), (room.x0 + 3 + (i % 2) * 2.5, 0, room.z0 + 4 + i * 4), [
            part("box", (0.06, 1.6, 0.06), (0, 0.8, -0.35), FRAME_WOOD),
            part("box", (0.06, 1.6, 0.06), (0, 0.8, 0.35), FRAME_WOOD),
            part("box", (0.04, 0.9, 0.9), (0.05, 1.3, 0), [0.98, 0.96, 0.9]),
            part("box", (0.01, 0.4, 0.5), (0.075, 1.35, 0.05), [0.95, 0.5, 0.6], cast_shadows=False)],
            rotation=[0, -90, 0]))
    return out


# Floors laid over the ground inside the buildings (drawn only, just above the ground's top) and
# the texture of each room's walls.
ROOM_FLOORS = {"classroom": ("textures/wood.png", 2, [1, 1, 1]),
               "staff": ("textures/wood.png", 2, [0.9, 0.85, 0.85]),
               "art": ("textures/wood.png", 2, [1, 0.95, 0.9]),
               "computer": ("textures/tiles.png", 1.2, [0.95, 0.97, 1.0]),
               "gym": ("textures/gym_wood.png", 2, [1, 1, 1]),
               "pool": ("textures/pool_tiles.png", 1, [1, 1, 1])}


def room_floor(room):
    texture, tile, colour = ROOM_FLOORS[room.colour]
    return {"name": room.name + "Floor", "position": vec((room.x0 + room.x1) / 2, 0,
                                                        (room.z0 + room.z1) / 2),
            "components": [{"type": RENDERER, "shape": "plane", "color": colour,
                            "size": vec(room.x1 - room.x0, 1, room.z1 - room.z0),
                            "center": [0, 0.005, 0], "texture": texture, "tile": tile}]}


def furniture():
    rooms = {room.name: room for room in ROOMS}
    out = [room_floor(room) for room in ROOMS]
    for name in ("ClassroomW1", "ClassroomW2"):
        out += classroom(rooms[name], board_on_west=True)
    for name in ("ClassroomE1", "ClassroomE2"):
        out += classroom(rooms[name], board_on_west=False)
    out += computer_room(rooms["ComputerRoom"])
    out += gym(rooms["Gym"])
    out += pool(rooms["PoolHall"])
    out += staff_room(rooms["StaffRoom"])
    out += art_room(rooms["ArtRoom"])
    return {"name": "Furniture", "children": out}


# What the sign over a door says (the clubs' rooms and the classrooms), in the room's colour.
SIGNS = {"ComputerRoomSouthDoor": ("电脑社", [0.3, 0.5, 0.95]),
         "ComputerRoomYardDoor": ("电脑社", [0.3, 0.5, 0.95]),
         "ComputerRoomHallDoor": ("电脑社", [0.3, 0.5, 0.95]),
         "SportClubDoor": ("体育社", [1.0, 0.55, 0.15]),
         "BikiniClubDoor": ("泳装社", [1.0, 0.45, 0.7]),
         "ClassroomW1Door": ("一年级一班", [0.35, 0.3, 0.25]),
         "ClassroomW2Door": ("一年级二班", [0.35, 0.3, 0.25]),
         "ClassroomE1Door": ("二年级一班", [0.35, 0.3, 0.25]),
         "ClassroomE2Door": ("二年级二班", [0.35, 0.3, 0.25]),
         "StaffRoomDoor": ("教师办公室", [0.45, 0.1, 0.15]),
         "ArtRoomDoor": ("美术室", [0.6, 0.35, 0.6])}


def sign(text, colour, outward):
    """A board on the lintel on the corridor side (`outward` +1: the door's +z), its text facing
    out."""
    return {"name": "Sign", "position": vec(0, 2.72, outward * 0.225),
            "rotation": [0, 0 if outward > 0 else 180, 0],
            "components": [{"type": RENDERER, "shape": "box", "color": colour,
                            "size": [2.2, 0.5, 0.04]}],
            "children": [{"name": "Label", "position": [0, 0, 0.025], "components": [
                {"type": "WorldText", "text": text, "size": [2.1, 0.45], "letter_height": 0.3,
                 "color": [1, 1, 1]}]}]}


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
            if name in SIGNS:
                text, colour = SIGNS[name]
                door["children"] = [sign(text, colour, 1 if side in ("north", "east") else -1)]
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
    return {"name": "StatusBoxes", "children": [raised(
        shape({"name": "StatusBox%d" % (i + 1), "tag": "StatusBox", "position": vec(x, 0, z),
               "components": [{"type": "BoxCollider", "trigger": True, "size": [3, 2, 3],
                               "center": [0, 1, 0]}]},
              "plane", [3, 1, 3], COLOURS["status"]), 0.015)
        for i, (x, z) in enumerate(STATUS_BOXES)]}


def raised(obj, height):
    """The drawn plane of `obj` lifted (its collider stays): above a room's floor."""
    obj["components"][-1]["center"] = [0, height, 0]
    return obj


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
            # After the club script: flashes white at a hit, bursts in the club's colour at a
            # defeat (visual only).
            {"type": "HitFlash", "seconds": 0.12},
        ],
        "children": [{"name": "HitPoint", "position": [0, 1.2, 0.4], "components": [
            {"type": "ParticleEffect", "enabled": False, "duration": 0.7, "count": 48,
             "color": CLUB_COLOURS[club] + [1], "size": 0.16, "speed": 3.5, "lifetime": 0.6}]}],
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
             "center": [1.2, 1.2, 0], "texture": "textures/wood.png", "tile": 1.2},
            # A window, a handle on both sides and a kick plate, so it reads as a door as it swings.
            {"type": RENDERER, "shape": "box", "color": [0.7, 0.88, 1, 0.55],
             "size": [0.7, 0.6, 0.12], "center": [1.65, 1.75, 0]},
            {"type": RENDERER, "shape": "box", "color": [0.8, 0.8, 0.78], "size": [0.18, 0.05, 0.2],
             "center": [2.05, 1.05, 0]},
            {"type": RENDERER, "shape": "box", "color": [0.6, 0.62, 0.64], "size": [2.2, 0.22, 0.11],
             "center": [1.2, 0.16, 0], "cast_shadows": False}]}],
    }
    # The frame round the opening: posts and a head, a little into the opening and proud of the
    # wall on both sides (drawn only).
    frame = [0.32, 0.22, 0.14]
    out["SchoolDoor"]["components"] += [
        {"type": RENDERER, "shape": "box", "color": frame, "size": [0.17, 2.44, 0.5],
         "center": [-1.235, 1.22, 0]},
        {"type": RENDERER, "shape": "box", "color": frame, "size": [0.17, 2.44, 0.5],
         "center": [1.235, 1.22, 0]},
        {"type": RENDERER, "shape": "box", "color": frame, "size": [2.64, 0.12, 0.5],
         "center": [0, 2.41, 0]}]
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
            # Vaduzo only turns to watch the player: the greeters' controller idles here (nothing
            # in the school sets its "Hello").
            out.append({"name": name, "position": vec(x, 0, z), "components": [
                {"type": "Animator", "controller": "animators/greeter.json"},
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
        furniture(),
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
