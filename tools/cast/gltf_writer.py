"""A small glTF 2.0 binary (.glb) writer for the cast: skinned meshes, flat materials, animation
clips with linear keys, and plain unskinned props. Standard library only.

Everything is written in a fixed order from the model description, so the same description gives
the same bytes on every run.
"""
import json
import struct

FLOAT = 5126
UNSIGNED_BYTE = 5121
UNSIGNED_SHORT = 5123
UNSIGNED_INT = 5125
ARRAY_BUFFER = 34962
ELEMENT_ARRAY_BUFFER = 34963

_COMPONENTS = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}
_FORMAT = {FLOAT: "f", UNSIGNED_BYTE: "B", UNSIGNED_SHORT: "H", UNSIGNED_INT: "I"}


class GlbWriter:
    def __init__(self, generator="viza cast builder"):
        self.doc = {
            "asset": {"version": "2.0", "generator": generator},
            "scene": 0,
            "scenes": [{"nodes": []}],
            "nodes": [],
            "meshes": [],
            "materials": [],
            "accessors": [],
            "bufferViews": [],
            "buffers": [{"byteLength": 0}],
        }
        self.blob = bytearray()

    # -- raw data ---------------------------------------------------------------------------
    def _view(self, data, target=None):
        while len(self.blob) % 4:
            self.blob.append(0)
        view = {"buffer": 0, "byteOffset": len(self.blob), "byteLength": len(data)}
        if target is not None:
            view["target"] = target
        self.blob.extend(data)
        self.doc["bufferViews"].append(view)
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, values, kind, ctype=FLOAT, target=None, with_bounds=False,
                 normalized=False):
        """values: a flat list of numbers, len = count * components of kind."""
        n = _COMPONENTS[kind]
        assert len(values) % n == 0, (kind, len(values))
        count = len(values) // n
        data = struct.pack("<%d%s" % (len(values), _FORMAT[ctype]), *values)
        acc = {"bufferView": self._view(data, target), "componentType": ctype, "count": count,
               "type": kind}
        if normalized:
            acc["normalized"] = True
        if with_bounds:
            acc["min"] = [min(values[i::n]) for i in range(n)]
            acc["max"] = [max(values[i::n]) for i in range(n)]
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    # -- document parts ---------------------------------------------------------------------
    def material(self, name, color, roughness=0.85, metallic=0.0, double_sided=False):
        mat = {"name": name,
               "pbrMetallicRoughness": {"baseColorFactor": [round(c, 4) for c in color],
                                        "metallicFactor": metallic,
                                        "roughnessFactor": roughness}}
        if double_sided:
            mat["doubleSided"] = True
        self.doc["materials"].append(mat)
        return len(self.doc["materials"]) - 1

    def node(self, node):
        self.doc["nodes"].append(node)
        return len(self.doc["nodes"]) - 1

    def mesh(self, name, primitives):
        """primitives: list of dicts with positions, normals, indices, material and optionally
        joints/weights (4 per vertex)."""
        out = []
        for p in primitives:
            attrs = {
                "POSITION": self.accessor(p["positions"], "VEC3", target=ARRAY_BUFFER,
                                          with_bounds=True),
                "NORMAL": self.accessor(p["normals"], "VEC3", target=ARRAY_BUFFER),
            }
            if "joints" in p:
                attrs["JOINTS_0"] = self.accessor(p["joints"], "VEC4", UNSIGNED_BYTE,
                                                  target=ARRAY_BUFFER)
                attrs["WEIGHTS_0"] = self.accessor(p["weights"], "VEC4", target=ARRAY_BUFFER)
            vcount = len(p["positions"]) // 3
            itype = UNSIGNED_SHORT if vcount < 65536 else UNSIGNED_INT
            out.append({"attributes": attrs,
                        "indices": self.accessor(p["indices"], "SCALAR", itype,
                                                 target=ELEMENT_ARRAY_BUFFER),
                        "material": p["material"], "mode": 4})
        self.doc["meshes"].append({"name": name, "primitives": out})
        return len(self.doc["meshes"]) - 1

    def skin(self, name, joints, inverse_binds, skeleton):
        flat = [v for m in inverse_binds for v in m]
        self.doc.setdefault("skins", []).append(
            {"name": name, "joints": joints, "skeleton": skeleton,
             "inverseBindMatrices": self.accessor(flat, "MAT4")})
        return len(self.doc["skins"]) - 1

    def animation(self, name, times, channels):
        """channels: list of (node, path, flat values); all share the one time track."""
        t = self.accessor(times, "SCALAR", with_bounds=True)
        samplers, chans = [], []
        for node, path, values in channels:
            kind = "VEC4" if path == "rotation" else "VEC3"
            samplers.append({"input": t, "output": self.accessor(values, kind),
                             "interpolation": "LINEAR"})
            chans.append({"sampler": len(samplers) - 1, "target": {"node": node, "path": path}})
        self.doc.setdefault("animations", []).append(
            {"name": name, "samplers": samplers, "channels": chans})

    def write(self, path):
        for key in ("meshes", "materials"):
            if not self.doc[key]:
                del self.doc[key]
        while len(self.blob) % 4:
            self.blob.append(0)
        self.doc["buffers"][0]["byteLength"] = len(self.blob)
        text = json.dumps(self.doc, separators=(",", ":"), ensure_ascii=True).encode()
        while len(text) % 4:
            text += b" "
        total = 12 + 8 + len(text) + 8 + len(self.blob)
        with open(path, "wb") as f:
            f.write(struct.pack("<III", 0x46546C67, 2, total))
            f.write(struct.pack("<II", len(text), 0x4E4F534A))
            f.write(text)
            f.write(struct.pack("<II", len(self.blob), 0x004E4942))
            f.write(self.blob)
        return total
