"""Re-imports cast models in the authoring tool and renders a preview sheet of each.

    blender -b --factory-startup -P tools/cast/preview.py -- OUTDIR ITEM ...

ITEM is MODEL.glb, optionally followed by +ITEM.glb for each wardrobe item to place on the
model's head joint (at rest), and by :CLIP@PHASE to pose the model at that moment of a clip.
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


def head_joint(path):
    """The rest position of the "head" joint, summed down the joint chain (glTF axes)."""
    with open(path, "rb") as f:
        data = f.read()
    n = struct.unpack("<I", data[12:16])[0]
    doc = json.loads(data[20:20 + n])
    nodes = doc["nodes"]
    parent = {c: i for i, nd in enumerate(nodes) for c in nd.get("children", [])}
    i = next(k for k, nd in enumerate(nodes) if nd.get("name") == "head")
    pos = [0.0, 0.0, 0.0]
    while i is not None:
        t = nodes[i].get("translation", [0, 0, 0])
        pos = [a + b for a, b in zip(pos, t)]
        i = parent.get(i)
    return pos


for item in args[1:]:
    spec, _, pose = item.partition(":")
    path, *extras = spec.split("+")
    clear()
    bpy.ops.import_scene.gltf(filepath=path)
    scene = bpy.context.scene
    if extras:
        hx, hy, hz = head_joint(path)
        for extra in extras:
            before = set(scene.objects)
            bpy.ops.import_scene.gltf(filepath=extra)
            for o in set(scene.objects) - before:
                if o.parent is None:
                    o.location = (hx, -hz, hy)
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
    name = "+".join(os.path.splitext(os.path.basename(p))[0] for p in [path] + extras)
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
