// One polygon object's geometry as glTF wants it: vertices shared where the object shares
// its points, triangles in glTF's axes and winding.
#pragma once

#include <cstdint>
#include <vector>

#include "host/scene.h"

namespace host::gltf {

struct MeshData {
  std::vector<float> positions;   // x, y, z per vertex: metres, glTF axes
  std::vector<float> normals;     // x, y, z per vertex: unit length, glTF axes
  std::vector<float> uvs;         // u, v per vertex; empty when the object has no UVW tag
  std::vector<uint32_t> indices;  // three per triangle, counter-clockwise seen from its front
  float min[3] = {0.0f, 0.0f, 0.0f};
  float max[3] = {0.0f, 0.0f, 0.0f};
  int32_t skippedPolygons = 0;  // polygons naming a point the object does not have
  bool uvwIgnored = false;      // a UVW tag that does not hold one entry per polygon
  bool normalsIgnored = false;  // a normal tag that does not hold four per polygon

  int32_t vertexCount() const { return int32_t(positions.size() / 3); }
};

// Builds the geometry of a polygon object; `unit` is metres per document unit. A vertex is
// one point with one normal and one UV, so a point gets as many vertices as it has
// different normals and UVs at its corners. False when memory is short.
bool buildMesh(const PolygonObject& object, double unit, MeshData& out);

}  // namespace host::gltf
