"""Re-imports cast models in the authoring tool and renders a preview sheet of each.

    blender -b --factory-startup -P tools/cast/preview.py -- OUTDIR ITEM ...

ITEM is MODEL.glb, optionally followed by +PART.glb@JOINT for each wardrobe item or weapon to
hang on a joint with no offset (JOINT defaults to "head"), and by :CLIP@PHASE to pose the model
at that moment of a clip.
For every model it prints the triangle, joint and clip counts the importer found, and writes
OUTDIR/NAME_VIEW.png for a front, side, back and three-quarter view.
"""
import json
import os
import struct
import sys

import bpy
import numpy

# Debian's numpy no longer has the old alias the 3.4 glTF importer still uses.
if not hasattr(numpy, "bool") or numpy.bool is not bool:
    numpy.bool = bool
from mathutils import Vector

args = sys.argv[sys.argv.index("--") + 1:]
# "--lineup" first: one picture of every model side by side, 0.7 m apart, to compare heights
lineup = args[0] == "--lineup"
if lineup:
    args = args[1:]
outdir = args[0]
os.makedirs(outdir, exist_ok=True)


def clear():
    bpy.ops.wm.read_factory_settings(use_empty=True)


def setup(scene, res):
    scene.render.engine = "BLENDER_WORKBENCH"
    scene.display.shading.light = "STUDIO"
    scene.display.shading.color_type = "MATERIAL"
    scene.display.shading.show_shadows = False
    scene.display.shading.show_cavity = False
    scene.display.shading.show_object_outline = True
    scene.render.resolution_x, scene.render.resolution_y = res
    scene.render.film_transparent = False
    world = bpy.data.worlds.new("w")
    scene.world = world
    world.color = (0.55, 0.6, 0.65)


def read_glb(path):
    with open(path, "rb") as f:
        data = f.read()
    n = struct.unpack("<I", data[12:16])[0]
    doc = json.loads(data[20:20 + n])
    blob = data[20 + n + 8:]
    return doc, bytearray(blob)


def attach(base, extras, out):
    """Writes out: base with each extra's mesh as a child of a joint node (no offset), the way
    the game attaches wardrobe items and weapons."""
    doc, blob = read_glb(base)
    for extra in extras:
        path, _, joint = extra.partition("@")
        joint = joint or "head"
        edoc, eblob = read_glb(path)
        while len(blob) % 4:
            blob.append(0)
        off = len(blob)
        blob.extend(eblob)
        nv, na, nm = len(doc["bufferViews"]), len(doc["accessors"]), len(doc["materials"])
        for v in edoc["bufferViews"]:
            v = dict(v, byteOffset=v.get("byteOffset", 0) + off)
            doc["bufferViews"].append(v)
        for a in edoc["accessors"]:
            doc["accessors"].append(dict(a, bufferView=a["bufferView"] + nv))
        doc["materials"].extend(edoc["materials"])
        for m in edoc["meshes"]:
            prims = []
            for pr in m["primitives"]:
                prims.append({"attributes": {k: v + na for k, v in pr["attributes"].items()},
                              "indices": pr["indices"] + na, "material": pr["material"] + nm})
            doc["meshes"].append({"name": m["name"], "primitives": prims})
            node = len(doc["nodes"])
            doc["nodes"].append({"name": m["name"], "mesh": len(doc["meshes"]) - 1})
            j = next(k for k, nd in enumerate(doc["nodes"]) if nd.get("name") == joint)
            doc["nodes"][j].setdefault("children", []).append(node)
    doc["buffers"][0]["byteLength"] = len(blob)
    text = json.dumps(doc).encode()
    while len(text) % 4:
        text += b" "
    while len(blob) % 4:
        blob.append(0)
    with open(out, "wb") as f:
        f.write(struct.pack("<III", 0x46546C67, 2, 28 + len(text) + len(blob)))
        f.write(struct.pack("<II", len(text), 0x4E4F534A) + text)
        f.write(struct.pack("<II", len(blob), 0x004E4942) + blob)


def render_lineup(paths):
    clear()
    scene = bpy.context.scene
    for i, path in enumerate(paths):
        before = set(scene.objects)
        bpy.ops.import_scene.gltf(filepath=path)
        for o in set(scene.objects) - before:
            if o.parent is None:
                o.location.x += 0.7 * i
    for mat in bpy.data.materials:
        c = mat.diffuse_color
        mat.diffuse_color = (c[0] ** 2.2, c[1] ** 2.2, c[2] ** 2.2, c[3])
    width = 0.7 * len(paths)
    setup(scene, (int(90 * len(paths)), 260))
    cam_data = bpy.data.cameras.new("c")
    cam_data.type = "ORTHO"
    cam_data.ortho_scale = width
    cam = bpy.data.objects.new("c", cam_data)
    scene.collection.objects.link(cam)
    scene.camera = cam
    cam.location = (width / 2 - 0.35, -10, width * 260 / (90 * len(paths)) / 2 - 0.05)
    cam.rotation_euler = (1.5707963, 0, 0)
    scene.render.filepath = os.path.join(outdir, "lineup.png")
    bpy.ops.render.render(write_still=True)
    print("RENDERED", scene.render.filepath)


if lineup:
    render_lineup(args[1:])
    sys.exit(0)

for item in args[1:]:
    figure, _, pose = item.partition(":")
    path, *extras = figure.split("+")
    clear()
    source = path
    if extras:
        source = os.path.join(outdir, "_attached.glb")
        attach(path, extras, source)
    bpy.ops.import_scene.gltf(filepath=source)
    scene = bpy.context.scene
    # The game's shader shows base colour factors as they are; blender would treat them as
    # linear and brighten them, so darken the previews' colours to match what the game shows.
    for mat in bpy.data.materials:
        c = mat.diffuse_color
        mat.diffuse_color = (c[0] ** 2.2, c[1] ** 2.2, c[2] ** 2.2, c[3])
    meshes = [o for o in scene.objects if o.type == "MESH"]
    arms = [o for o in scene.objects if o.type == "ARMATURE"]
    tris = 0
    for o in meshes:
        o.data.calc_loop_triangles()
        tris += len(o.data.loop_triangles)
    joints = len(arms[0].data.bones) if arms else 0
    actions = sorted(a.name for a in bpy.data.actions)
    print("PREVIEW %s tris=%d joints=%d clips=%d %s" % (os.path.basename(path), tris, joints,
                                                        len(actions), " ".join(actions)))
    if pose and arms:
        clip, _, phase = pose.partition("@")
        act = next(a for a in bpy.data.actions if a.name.startswith(clip))
        arms[0].animation_data.action = act
        f0, f1 = act.frame_range
        scene.frame_set(int(round(f0 + (f1 - f0) * float(phase or 0))))
    # frame the model: bounds over all meshes (evaluated, so poses count)
    dg = bpy.context.evaluated_depsgraph_get()
    lo, hi = Vector((1e9,) * 3), Vector((-1e9,) * 3)
    for o in meshes:
        ev = o.evaluated_get(dg)
        for v in ev.to_mesh().vertices:
            w = ev.matrix_world @ v.co
            lo = Vector(map(min, lo, w))
            hi = Vector(map(max, hi, w))
    centre = (lo + hi) / 2
    size = max(hi - lo)
    setup(scene, (360, 480))
    cam_data = bpy.data.cameras.new("c")
    cam_data.type = "ORTHO"
    cam_data.ortho_scale = size * 1.15
    cam = bpy.data.objects.new("c", cam_data)
    scene.collection.objects.link(cam)
    scene.camera = cam
    name = "+".join(os.path.splitext(os.path.basename(p.partition("@")[0]))[0]
                    for p in [path] + extras)
    name += ("_" + pose.replace("@", "_")) if pose else ""
    views = []
    # blender's importer turns glTF +z (the model's front) into -y
    for label, direction in (("front", Vector((0, -1, 0))), ("side", Vector((1, 0, 0))),
                             ("back", Vector((0, 1, 0))), ("three", Vector((0.7, -0.7, 0.3)))):
        d = direction.normalized()
        cam.location = centre + d * (size * 3)
        cam.rotation_euler = (-d).to_track_quat("-Z", "Y").to_euler()
        out = os.path.join(outdir, "%s_%s.png" % (name, label))
        scene.render.filepath = out
        bpy.ops.render.render(write_still=True)
        views.append(out)
    print("RENDERED", " ".join(views))
