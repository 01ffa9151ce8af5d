# Imports a glTF file into an empty Blender scene with Blender's own glTF importer and
# prints what it made as one JSON object: mesh objects, their polygons (glTF triangles),
# materials, lights and cameras.
#
#   blender -b --factory-startup --python-exit-code 1 --python blender_counts.py -- FILE
import json
import sys

import bpy
import numpy

# Debian's Blender 3.4 glTF importer still uses numpy.bool, an alias that numpy 1.24 took
# away; it meant the builtin bool.
if "bool" not in numpy.__dict__:
    numpy.bool = bool

path = sys.argv[sys.argv.index("--") + 1]
bpy.ops.wm.read_factory_settings(use_empty=True)
result = bpy.ops.import_scene.gltf(filepath=path)
if "FINISHED" not in result:
    raise SystemExit(f"Blender did not import {path}: {result}")

meshes = [o for o in bpy.data.objects if o.type == "MESH"]
used = {slot.material.name for o in meshes for slot in o.material_slots if slot.material}
counts = {
    "meshObjects": len(meshes),
    "triangles": sum(len(o.data.polygons) for o in meshes),
    "materials": len(used),
    "lights": sum(1 for o in bpy.data.objects if o.type == "LIGHT"),
    "cameras": sum(1 for o in bpy.data.objects if o.type == "CAMERA"),
}
print("COUNTS " + json.dumps(counts, sort_keys=True))
