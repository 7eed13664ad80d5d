#!/usr/bin/env python3
"""Builds the game's cast as glTF binary files: Viza in the four uniforms, the three clubs'
students, the teacher (in the school and in the main menu), the four named characters, the
wardrobe's accessories and glasses, and the four weapons.

    python3 tools/cast/make_cast.py [OUTDIR] [NAME ...]

OUTDIR defaults to assets/models; NAMEs (file names without .glb) limit the run to those
models. Standard library only; the same script gives the same bytes on every run.
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cast  # noqa: E402
import check_cast  # noqa: E402
from body import Body  # noqa: E402
from geometry import ShapeBuilder  # noqa: E402
from gltf_writer import GlbWriter  # noqa: E402
from skeleton import JOINT_NAMES, JOINTS, Skeleton, sample  # noqa: E402


def primitives(builder, mats, writer, skinned):
    """One primitive per colour: parts whose materials share a colour are drawn together."""
    by_colour = {}
    for key, part in builder.parts.items():
        if not part.indices:
            continue
        colour = tuple(mats[key]) + ((1.0,) if len(mats[key]) == 3 else ())
        double = key in ("skirt", "cape")
        by_colour.setdefault((colour, double), []).append((key, part))
    out = []
    for (colour, double), parts in by_colour.items():
        mat = writer.material("+".join(k for k, _ in parts), colour, double_sided=double)
        pos, nrm, jnt, wgt, idx = [], [], [], [], []
        for _, part in parts:
            base = len(pos) // 3
            for p, n, w in zip(part.positions, part.normals, part.binds):
                pos.extend(round(v, 5) for v in p)
                nrm.extend(round(v, 4) for v in n)
                if skinned:
                    j4, w4 = top_four(w)
                    jnt.extend(j4)
                    wgt.extend(w4)
            idx.extend(base + i for i in part.indices)
        prim = {"positions": pos, "normals": nrm, "indices": idx, "material": mat}
        if skinned:
            prim["joints"] = jnt
            prim["weights"] = wgt
        out.append(prim)
    return out


def top_four(weights):
    items = sorted(((w, JOINT_NAMES.index(j)) for j, w in weights.items() if w > 1e-4),
                   key=lambda t: (-t[0], t[1]))[:4]
    total = sum(w for w, _ in items)
    joints = [j for _, j in items] + [0] * (4 - len(items))
    ws = [round(w / total, 5) for w, _ in items]
    ws[0] = round(ws[0] + (1.0 - sum(ws)), 5)
    return joints, ws + [0.0] * (4 - len(items))


# The far level of detail: the same skeleton and skin, a third to a quarter of the triangles,
# no clips (the game poses it with the full model's). What a character 20 m away shows.
FAR_DETAIL = 0.4
FAR_SMALLEST = 0.02


def write_character(figure, path, far=False):
    sk = Skeleton(figure["height"])
    shapes = ShapeBuilder(FAR_DETAIL, FAR_SMALLEST) if far else ShapeBuilder()
    builder = Body(sk, figure, shapes).build()
    w = GlbWriter()
    prims = primitives(builder, figure["mats"], w, skinned=True)
    # joints first (node i is joint i), then the mesh node
    children = {name: [] for name in JOINT_NAMES}
    for i, (name, parent, _) in enumerate(JOINTS):
        if parent:
            children[parent].append(i)
    for i, name in enumerate(JOINT_NAMES):
        node = {"name": name}
        t = sk.local[name]
        if any(abs(v) > 0 for v in t):
            node["translation"] = [round(v, 6) for v in t]
        q = sk.rest[name]
        if q != (0.0, 0.0, 0.0, 1.0):
            node["rotation"] = [round(v, 7) for v in q]
        if children[name]:
            node["children"] = children[name]
        w.node(node)
    mesh = w.mesh(figure["name"], prims)
    skin = w.skin(figure["name"] + "_skeleton", list(range(len(JOINT_NAMES))), sk.inverse_binds(), 0)
    mesh_node = w.node({"name": figure["name"], "mesh": mesh, "skin": skin})
    w.doc["scenes"][0]["nodes"] = [0, mesh_node]
    clip_names = []
    for clip in [] if far else figure["clips"]():
        times, rot, trans = sample(clip, sk)
        channels = [(JOINT_NAMES.index(n), "rotation", v) for n, v in rot.items()]
        if trans:
            channels.append((JOINT_NAMES.index("hips"), "translation", trans))
        w.animation(clip.name, times, channels)
        clip_names.append((clip.name, clip.length, clip.loop))
    size = w.write(path)
    return {"triangles": builder.triangles, "joints": len(JOINT_NAMES), "clips": clip_names,
            "bytes": size, "height": figure["height"]}


def write_prop(name, builder, mats, path):
    w = GlbWriter()
    prims = primitives(builder, mats, w, skinned=False)
    mesh = w.mesh(name, prims)
    w.doc["scenes"][0]["nodes"] = [w.node({"name": name, "mesh": mesh})]
    size = w.write(path)
    return {"triangles": builder.triangles, "joints": 0, "clips": [], "bytes": size}


def jobs():
    for figure in cast.characters():
        yield figure["name"], lambda p, s=figure: write_character(s, p)
        yield "far/" + figure["name"], lambda p, s=figure: write_character(s, p, far=True)
    for index, name, _ in cast.ACCESSORIES:
        yield name, lambda p, i=index, n=name: write_prop(n, *cast.accessory(i), p)
    for name, _, colour in cast.GLASSES:
        yield name, lambda p, c=colour, n=name: write_prop(n, *cast.glasses(c), p)
    for name, kind, _ in cast.WEAPONS:
        yield name, lambda p, k=kind, n=name: write_prop(n, *cast.weapon(k), p)


def describe(path):
    """Reads a written model back: triangles, joints, clips (name and length) and size."""
    with open(path, "rb") as f:
        data = f.read()
    n = struct.unpack("<I", data[12:16])[0]
    doc = json.loads(data[20:20 + n])
    tris = sum(doc["accessors"][p["indices"]]["count"] // 3
               for m in doc.get("meshes", []) for p in m["primitives"])
    top = max(doc["accessors"][p["attributes"]["POSITION"]]["max"][1]
              for m in doc.get("meshes", []) for p in m["primitives"])
    joints = sum(len(s["joints"]) for s in doc.get("skins", []))
    clips = []
    for a in doc.get("animations", []):
        end = max(doc["accessors"][s["input"]]["max"][0] for s in a["samplers"])
        clips.append("%s %g" % (a["name"], round(end, 3)))
    return tris, joints, clips, len(data), top


def write_table(outdir, readme):
    """Rewrites the model table in the README from the files in outdir."""
    rows = ["| file | height (m) | triangles | joints | clips (seconds) | KB |",
            "|---|---|---|---|---|---|"]
    for name in sorted(os.listdir(outdir)):
        if name.endswith(".glb"):
            tris, joints, clips, size, top = describe(os.path.join(outdir, name))
            rows.append("| %s | %s | %d | %s | %s | %.0f |" % (
                name, "%.2f" % top if joints else "-", tris, joints or "-",
                ", ".join(clips) or "-", size / 1024.0))
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    start, end = "<!-- models -->", "<!-- /models -->"
    a, b = text.index(start) + len(start), text.index(end)
    with open(readme, "w", encoding="utf-8") as f:
        f.write(text[:a] + "\n" + "\n".join(rows) + "\n" + text[b:])


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    outdir = argv[0] if argv else os.path.join(root, "assets", "models")
    only = set(argv[1:])
    os.makedirs(os.path.join(outdir, "far"), exist_ok=True)
    total = 0
    for name, make in jobs():
        if only and name not in only:
            continue
        info = make(os.path.join(outdir, name + ".glb"))
        total += info["bytes"]
        clips = " ".join(c[0] for c in info["clips"])
        print("%-22s %5d tris %2d joints %7.1f KB  %s" % (name, info["triangles"], info["joints"],
                                                        info["bytes"] / 1024.0, clips))
    print("total %.1f KB" % (total / 1024.0))
    if os.path.abspath(outdir) == os.path.join(root, "assets", "models"):
        write_table(outdir, os.path.join(root, "tools", "cast", "README.md"))
        if not only and check_cast.main([outdir]) != 0:
            sys.exit(1)


if __name__ == "__main__":
    main(sys.argv[1:])
