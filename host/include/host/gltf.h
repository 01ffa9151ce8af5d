// The host's glTF 2.0 export: a document as the host would show it, for any tool that
// reads glTF.
//
// What is written:
//   nodes      one per object, in child order, with its name and local placement; the
//              children of an object are the children of its node. An object the host
//              does not show (render mode off, or undefined under one that is off) keeps its
//              node, without mesh, light or camera. An instance's node shows the object it
//              links to: that object's mesh, light or camera, and its children's nodes
//              repeated below it (the instance's placement takes the place of the linked
//              object's own); meshes are shared, never copied. A target tag turns its
//              object to look at the target, keeping the object's bank.
//   meshes     one per polygon object with polygons: positions, normals (the normal tag's,
//              else phong normals from the phong tag's angle, else the faces'), texture
//              coordinates from the UVW tag, quadrangles split along their shorter
//              diagonal; one primitive, with the material of the object's last texture
//              tag, or of its nearest parent's (through an instance, the instance's). A
//              vertex is made for each point and each different normal and UV it has.
//   materials  per material and texture-tag tiling: base colour (the colour channel's
//              colour and brightness, or white with its texture), the colour texture with
//              KHR_texture_transform for tag lengths other than 1, the alpha channel (when
//              it uses the colour texture's image) as a cutout, transparency as blending;
//              double sided, as the host renders.
//   textures   PNG and JPEG files as they are, TIFF pictures as PNG; embedded in a .glb,
//              referenced by a URI relative to a .gltf (converted pictures embedded).
//   lights     KHR_lights_punctual: omni, area, tube and photometric as point lights, spot
//              and square spot as spot lights (half the host's inner and outer angles),
//              distant and parallel kinds as directional lights. Colour clamped to 0..1;
//              the intensity of a directional light is the brightness (lux); of a point or
//              spot light, the brightness times the square of the falloff distance in
//              metres (10 m without falloff), in candela, so that at that distance it lights
//              as a directional light of the same brightness would; the falloff distance is
//              the light's range.
//   cameras    perspective, on a 36 × 24 frame scaled to the camera's sensor width (1006,
//              36 mm by default): yfov = 2 atan(width / 1.5 / (2 × focal length)),
//              aspect ratio 1.5, clipping from 5 cm to 10 km.
//   extras     a node's host layer ("layer", the path of layer names joined by "/"),
//              "hidden" for objects not shown, the tags of plug-ins ("tags": type, name,
//              parameters); a light's host kind ("type"); the scene's document name, unit
//              and the node of the view's camera ("viewCamera").
//
// Axes and units: the host's axes are left-handed with Y up, glTF's right-handed with Y up
// and +Z towards the viewer. Every position, normal and direction has its Z negated, every
// rotation is mirrored the same way (R' = M R M with M = diag(1, 1, -1)), and every
// triangle's winding is reversed, so nothing is seen mirrored; cameras and lights, which
// look along +Z in the host, look along -Z in glTF as glTF wants. Lengths go from the
// document's unit (setting 2117) to metres. Texture coordinates are written as they are:
// the host's (0, 0) is the top-left corner of a picture, as glTF's.
#pragma once

#include <functional>

#include "host/filename.h"
#include "host/scene.h"
#include "host/text.h"

namespace host {

// True for a name ending in ".glb" or ".gltf" (letters in either case).
bool isGltfFileName(const Filename& name);

// Writes the document as glTF 2.0: binary with everything embedded for a ".glb" name, JSON
// with its buffer embedded for a ".gltf" name. The file is written under the name with
// ".part" appended and renamed when complete, so a failed export leaves no file behind and
// an existing file as it was. False with the reason in *outError. Problems that do not
// stop the export (a texture file that is missing) are passed to `warn`, one line each.
bool exportGltf(const BaseDocument& document, const Filename& name, String* outError,
                const std::function<void(const String&)>& warn);

}  // namespace host
