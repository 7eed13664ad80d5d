#!/usr/bin/env python3
"""Checks the written cast against what the game expects of it, from the files alone:

- every character has the skeleton's 20 joints as nodes 0..19 in the skeleton's order, one skin
  over them, and stands on y = 0 at its stated height (within 3 %);
- every state of each controller the character plays has a clip of that name, as long as the
  state (within a millisecond), and a looping state's clip ends on its first pose;
- every joint weight set sums to 1 and names joints of the skin;
- every character has a far level of detail (far/NAME.glb) with the same skeleton and skin, the
  same height, no clips and fewer triangles;
- props (wardrobe items, weapons) have no skin and no clips.

    python3 tools/cast/check_cast.py [MODELS_DIR]

Prints one line per model and exits non-zero when anything is off. make_cast.py runs it after
writing into assets/models.
"""
import json
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import cast  # noqa: E402
from skeleton import JOINT_NAMES  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
_SIZES = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}
_FMT = {5126: "f", 5121: "B", 5123: "H", 5125: "I"}


def read_glb(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, version, total = struct.unpack("<III", data[:12])
    if magic != 0x46546C67 or version != 2 or total != len(data):
        raise ValueError("not a whole binary glTF 2.0 file")
    n = struct.unpack("<I", data[12:16])[0]
    doc = json.loads(data[20:20 + n])
    blob = data[20 + n + 8:]
    return doc, blob


def values(doc, blob, index):
    acc = doc["accessors"][index]
    view = doc["bufferViews"][acc["bufferView"]]
    k = _SIZES[acc["type"]]
    fmt = "<%d%s" % (acc["count"] * k, _FMT[acc["componentType"]])
    flat = struct.unpack_from(fmt, blob, view.get("byteOffset", 0) + acc.get("byteOffset", 0))
    return [flat[i:i + k] for i in range(0, len(flat), k)]


def states(controller):
    with open(os.path.join(ROOT, "assets", controller), encoding="utf-8") as f:
        data = json.load(f)
    for layer in data["layers"]:
        for st in layer["states"]:
            yield st["name"], float(st.get("length", 1.0)), bool(st.get("loop", False))


def check_character(path, figure):
    doc, blob = read_glb(path)
    problems = []
    names = [n.get("name") for n in doc["nodes"][:len(JOINT_NAMES)]]
    if names != JOINT_NAMES:
        problems.append("joints are not the skeleton's, in order: %s" % names)
    skins = doc.get("skins", [])
    if len(skins) != 1 or skins[0]["joints"] != list(range(len(JOINT_NAMES))):
        problems.append("needs one skin over nodes 0..19")
    low, high = 1e9, -1e9
    for mesh in doc["meshes"]:
        for prim in mesh["primitives"]:
            acc = doc["accessors"][prim["attributes"]["POSITION"]]
            low, high = min(low, acc["min"][1]), max(high, acc["max"][1])
            for js, ws in zip(values(doc, blob, prim["attributes"]["JOINTS_0"]),
                              values(doc, blob, prim["attributes"]["WEIGHTS_0"])):
                if abs(sum(ws) - 1.0) > 1e-4 or any(j >= len(JOINT_NAMES) for j in js):
                    problems.append("a vertex's weights do not sum to 1 or name a stray joint")
                    break
    if abs(low) > 0.005:
        problems.append("the feet are at y = %.3f, not 0" % low)
    if abs(high - figure["height"]) > 0.03 * figure["height"]:
        problems.append("stands %.2f m tall, not %.2f" % (high, figure["height"]))
    clips = {}
    for anim in doc.get("animations", []):
        ends = []
        looped = True
        for sampler in anim["samplers"]:
            times = values(doc, blob, sampler["input"])
            ends.append(times[-1][0])
            out = values(doc, blob, sampler["output"])
            if any(abs(a - b) > 1e-5 for a, b in zip(out[0], out[-1])):
                looped = False
        clips[anim["name"]] = (max(ends), looped)
    for controller in figure["controllers"]:
        for name, length, loop in states(controller):
            if name not in clips:
                problems.append("%s: no clip for the state \"%s\"" % (controller, name))
                continue
            end, looped = clips[name]
            if abs(end - length) > 1e-3:
                problems.append("clip \"%s\" lasts %.3f s, its state %.3f s" % (name, end, length))
            if loop and not looped:
                problems.append("clip \"%s\" does not end on its first pose" % name)
    return problems, high, sorted(clips)


def triangles(doc):
    return sum(doc["accessors"][p["indices"]]["count"] // 3
               for m in doc["meshes"] for p in m["primitives"])


def check_far(path, full_path, figure):
    """The far level of detail is posed with the full model's skeleton and clips."""
    problems, _, clips = check_character(path, dict(figure, controllers=[]))
    doc, _ = read_glb(path)
    full, _ = read_glb(full_path)
    if clips:
        problems.append("the far level of detail has clips")
    if [n.get("name") for n in doc["nodes"]] != [n.get("name") for n in full["nodes"]]:
        problems.append("the far level of detail's nodes are not the full model's")
    if triangles(doc) >= triangles(full):
        problems.append("the far level of detail is not coarser than the full model")
    return problems


def check_prop(path):
    doc, _ = read_glb(path)
    problems = []
    if doc.get("skins") or doc.get("animations"):
        problems.append("a prop has a skin or clips")
    if len(doc.get("meshes", [])) != 1:
        problems.append("a prop should be one mesh")
    return problems


def main(argv):
    folder = argv[0] if argv else os.path.join(ROOT, "assets", "models")
    failed = 0
    for figure in cast.characters():
        path = os.path.join(folder, figure["name"] + ".glb")
        problems, height, clips = check_character(path, figure)
        print("%-22s %s  %.2f m  %s" % (figure["name"], "ok " if not problems else "BAD", height,
                                       " ".join(clips)))
        for p in problems:
            print("    " + p)
        failed += bool(problems)
        far = check_far(os.path.join(folder, "far", figure["name"] + ".glb"), path, figure)
        for p in far:
            print("    far/%s: %s" % (figure["name"], p))
        failed += bool(far)
    props = [n for _, n, _ in cast.ACCESSORIES] + [n for n, _, _ in cast.GLASSES] + \
            [n for n, _, _ in cast.WEAPONS]
    for name in props:
        problems = check_prop(os.path.join(folder, name + ".glb"))
        failed += bool(problems)
        for p in problems:
            print("%s: %s" % (name, p))
    print("%d characters and %d props checked, %d with problems" %
          (len(cast.characters()), len(props), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
