#!/usr/bin/env python3
"""What a glTF import of a talvo document should make, counted from the document alone.

Reads the JSON of `talvo dump DOC --geometry` (a file name, or standard input without one)
and prints one JSON object with the numbers blender_counts.py prints for the exported
file: meshObjects, triangles, materials (distinct ones the meshes use), lights, cameras.

How the document is drawn:
  - each object is a node; one that is not shown (render mode off, or undefined under a
    parent that is not shown) has no mesh, light or camera. The top level counts as shown.
  - an instance shows the object its parameter 1001 links to: that object's own mesh,
    light or camera, and its children's subtrees below the instance. The linked object
    counts as shown there whatever its render mode; a link back to an object being shown
    that way is left out.
  - a polygon object with polygons is one mesh object: a triangle per polygon with c == d,
    two per quadrangle.
  - its material is that of the last texture tag on it linking a material, else the one it
    inherits from the nearest drawn parent; one material per material and tag lengths.
"""
import json
import sys

POLYGON, LIGHT, CAMERA, INSTANCE = 5100, 5102, 5103, 5126
TAG_POLYGON, TAG_TEXTURE = 5604, 5616
INSTANCE_LINK = "1001"
TEXTURE_MATERIAL, TEXTURE_LENGTH_X, TEXTURE_LENGTH_Y = "1010", "1002", "1003"
MODE_ON, MODE_OFF = 0, 1


def object_link(value, objects):
    """The object an object link names, or None."""
    if not isinstance(value, dict):
        return None
    n = value.get("link")
    if isinstance(n, int) and not isinstance(n, bool) and 0 <= n < len(objects):
        return objects[n]
    return None


def material_key(tag, material_count):
    """(material, length X, length Y) of a texture tag linking a material, else None."""
    params = tag.get("params", {})
    link = params.get(TEXTURE_MATERIAL)
    target = link.get("link") if isinstance(link, dict) else None
    n = target.get("material") if isinstance(target, dict) else None
    if not isinstance(n, int) or not 0 <= n < material_count:
        return None

    def length(key):
        v = params.get(key)
        return float(v) if isinstance(v, (int, float)) and v != 0 else 1.0

    return (n, length(TEXTURE_LENGTH_X), length(TEXTURE_LENGTH_Y))


def triangles_of(o):
    for tag in o.get("tags", []):
        if tag["type"] == TAG_POLYGON:
            return sum(1 if p[2] == p[3] else 2 for p in tag.get("polygons", []))
    return 0


def count(doc):
    # Every object in depth-first order, a parent before its children: what links index.
    objects = []
    stack = list(reversed(doc.get("objects", [])))
    while stack:
        o = stack.pop()
        objects.append(o)
        stack.extend(reversed(o.get("children", [])))

    material_count = len(doc.get("materials", []))
    own_material = {}  # id(object) → its material key, or None
    for o in objects:
        key = None
        for tag in o.get("tags", []):
            if tag["type"] == TAG_TEXTURE:
                key = material_key(tag, material_count) or key
        own_material[id(o)] = key
    triangles = {id(o): triangles_of(o) for o in objects if o["type"] == POLYGON}

    result = {"meshObjects": 0, "triangles": 0, "lights": 0, "cameras": 0}
    used = set()
    expanding = []  # objects shown through instances, outermost first

    def content(o, material):
        kind = o["type"]
        if kind == POLYGON and triangles[id(o)] > 0:
            result["meshObjects"] += 1
            result["triangles"] += triangles[id(o)]
            if material is not None:
                used.add(material)
        elif kind == LIGHT:
            result["lights"] += 1
        elif kind == CAMERA:
            result["cameras"] += 1
        elif kind == INSTANCE:
            linked = object_link(o.get("params", {}).get(INSTANCE_LINK), objects)
            if linked is None or any(linked is e for e in expanding):
                return
            expanding.append(linked)
            linked_material = own_material[id(linked)] or material
            content(linked, linked_material)
            for child in linked.get("children", []):
                node(child, True, linked_material)
            expanding.pop()

    def node(o, parent_shown, material):
        mode = o.get("renderMode", 2)
        shown = True if mode == MODE_ON else False if mode == MODE_OFF else parent_shown
        material = own_material[id(o)] or material
        if shown:
            content(o, material)
        for child in o.get("children", []):
            node(child, shown, material)

    for o in doc.get("objects", []):
        node(o, True, None)
    result["materials"] = len(used)
    return dict(sorted(result.items()))


def main():
    if len(sys.argv) > 2:
        sys.exit("usage: document_counts.py [DUMP.json]")
    if len(sys.argv) == 2:
        with open(sys.argv[1], encoding="utf-8") as f:
            doc = json.load(f)
    else:
        doc = json.load(sys.stdin)
    sys.setrecursionlimit(max(sys.getrecursionlimit(), 100000))
    print(json.dumps(count(doc), sort_keys=True))


if __name__ == "__main__":
    main()
