#include "gltf_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "host/modeling.h"
#include "modeling_mesh.h"

namespace host::gltf {

// The mesh helpers of the modelling commands.
using namespace host::modeling;

namespace {

// A corner's vertex attributes as they are written. Compared byte for byte, which is a
// total order and equality of what ends up in the file (negative zeros are made positive
// first, so they do not split a vertex).
struct Corner {
  float normal[3];
  float uv[2];
};
bool operator==(const Corner& a, const Corner& b) { return std::memcmp(&a, &b, sizeof(Corner)) == 0; }
bool operator<(const Corner& a, const Corner& b) { return std::memcmp(&a, &b, sizeof(Corner)) < 0; }

float toFloat(double v) { return std::isfinite(v) ? float(v) + 0.0f : 0.0f; }

// Above this many corners at one point, its vertices are found by sorting instead of by
// comparing each corner with the vertices made so far.
constexpr uint32_t kScanLimit = 32;

}  // namespace

bool buildMesh(const PolygonObject& object, double unit, MeshData& out) {
  try {
    out = MeshData();
    const std::vector<Vector>& points = object.getTag(kTagPoint)->points();
    const std::vector<CPolygon>& all = object.getTag(kTagPolygon)->polygons();
    const int32_t pointCount = int32_t(points.size());

    // Polygons that name a point the object does not have are left out; `source` maps the
    // polygons kept to their index in the object, for the tags kept per polygon.
    auto named = [pointCount](int32_t i) { return i >= 0 && i < pointCount; };
    std::vector<CPolygon> kept;
    std::vector<int32_t> source;
    for (size_t i = 0; i < all.size(); ++i) {
      const CPolygon& p = all[i];
      if (!(named(p.a) && named(p.b) && named(p.c) && named(p.d))) ++out.skippedPolygons;
    }
    if (out.skippedPolygons > 0) {
      for (size_t i = 0; i < all.size(); ++i) {
        const CPolygon& p = all[i];
        if (named(p.a) && named(p.b) && named(p.c) && named(p.d)) {
          kept.push_back(p);
          source.push_back(int32_t(i));
        }
      }
    }
    const std::vector<CPolygon>& polygons = out.skippedPolygons > 0 ? kept : all;
    const size_t polygonCount = polygons.size();
    auto original = [&](size_t i) { return source.empty() ? i : size_t(source[i]); };

    const BaseTag* uvwTag = object.getTag(kTagUvw);
    const std::vector<UVWStruct>* uvws = nullptr;
    if (uvwTag) {
      if (uvwTag->uvws().size() == all.size())
        uvws = &uvwTag->uvws();
      else
        out.uvwIgnored = true;
    }

    // Normals at the corners: the normal tag's, else phong normals, else the faces'.
    const BaseTag* normalTag = object.getTag(kTagNormal);
    const std::vector<Vector>* tagNormals = nullptr;
    if (normalTag) {
      if (normalTag->normals().size() == 4 * all.size())
        tagNormals = &normalTag->normals();
      else
        out.normalsIgnored = true;
    }
    std::vector<Vector> smooth, faces;
    if (!tagNormals) {
      if (const BaseTag* phong = object.getTag(kTagPhong)) {
        const bool limited = phong->getData().getBool(kPhongAngleLimit, kPhongAngleLimitDefault);
        const double angle = phong->getData().getReal(kPhongAngle, kPhongAngleDefault);
        if (!smoothNormals(points, polygons, limited, angle, smooth)) return false;
      } else {
        faces.resize(polygonCount);
        for (size_t i = 0; i < polygonCount; ++i) faces[i] = faceNormal(points, polygons[i]);
      }
    }

    auto cornerOf = [&](uint32_t c) {
      const size_t i = c / 4, k = c % 4;
      Vector n = tagNormals ? (*tagNormals)[4 * original(i) + k] : !smooth.empty() ? smooth[c] : faces[i];
      n = normalized(n);
      if (n.x == 0.0 && n.y == 0.0 && n.z == 0.0) n = faceNormal(points, polygons[i]);
      if (n.x == 0.0 && n.y == 0.0 && n.z == 0.0) n = {0.0, 1.0, 0.0};
      Corner corner{{toFloat(n.x), toFloat(n.y), toFloat(-n.z)}, {0.0f, 0.0f}};
      if (uvws) {
        const Vector& t = uvwCorner((*uvws)[original(i)], int32_t(k));
        corner.uv[0] = toFloat(t.x);
        corner.uv[1] = toFloat(t.y);
      }
      return corner;
    };

    // The corners of each point, in polygon order.
    std::vector<uint32_t> start(size_t(pointCount) + 1, 0);
    for (const CPolygon& p : polygons) {
      const std::array<int32_t, 4> c = cornersOf(p);
      for (int32_t k = 0, n = cornerCount(p); k < n; ++k) ++start[size_t(c[size_t(k)]) + 1];
    }
    for (size_t p = 0; p < size_t(pointCount); ++p) start[p + 1] += start[p];
    std::vector<uint32_t> byPoint(start.back());
    {
      std::vector<uint32_t> at(start.begin(), start.end() - 1);
      for (size_t i = 0; i < polygonCount; ++i) {
        const std::array<int32_t, 4> c = cornersOf(polygons[i]);
        for (int32_t k = 0, n = cornerCount(polygons[i]); k < n; ++k)
          byPoint[at[size_t(c[size_t(k)])]++] = uint32_t(4 * i + size_t(k));
      }
    }

    // One vertex per point and different corner, the vertices of a point side by side.
    std::vector<uint32_t> vertexOf(4 * polygonCount, 0);
    std::vector<Corner> made;  // the attributes of the vertices made so far
    made.reserve(byPoint.size());
    std::vector<std::pair<Corner, uint32_t>> sorted;
    out.positions.reserve(3 * byPoint.size());
    for (int32_t p = 0; p < pointCount; ++p) {
      const uint32_t begin = start[size_t(p)], end = start[size_t(p) + 1];
      if (begin == end) continue;  // a point no polygon uses gets no vertex
      const Vector& q = points[size_t(p)];
      const float position[3] = {toFloat(q.x * unit), toFloat(q.y * unit), toFloat(-q.z * unit)};
      const uint32_t first = uint32_t(made.size());
      auto emit = [&](const Corner& corner) {
        made.push_back(corner);
        out.positions.insert(out.positions.end(), position, position + 3);
        return uint32_t(made.size() - 1);
      };
      if (end - begin <= kScanLimit) {
        for (uint32_t at = begin; at < end; ++at) {
          const Corner corner = cornerOf(byPoint[at]);
          uint32_t v = first;
          while (v < made.size() && !(made[v] == corner)) ++v;
          vertexOf[byPoint[at]] = v < made.size() ? v : emit(corner);
        }
        continue;
      }
      sorted.clear();
      for (uint32_t at = begin; at < end; ++at) sorted.emplace_back(cornerOf(byPoint[at]), byPoint[at]);
      std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (a.first == b.first && a.second < b.second);
      });
      for (size_t j = 0; j < sorted.size(); ++j) {
        const uint32_t v = j > 0 && sorted[j].first == sorted[j - 1].first ? vertexOf[sorted[j - 1].second]
                                                                           : emit(sorted[j].first);
        vertexOf[sorted[j].second] = v;
      }
    }

    out.normals.resize(3 * made.size());
    if (uvws) out.uvs.resize(2 * made.size());
    for (size_t v = 0; v < made.size(); ++v) {
      std::memcpy(&out.normals[3 * v], made[v].normal, sizeof(made[v].normal));
      if (uvws) std::memcpy(&out.uvs[2 * v], made[v].uv, sizeof(made[v].uv));
    }

    // Triangles, wound the other way round for glTF's mirrored axes; a quadrangle is split
    // along its shorter diagonal.
    out.indices.reserve(6 * polygonCount);
    auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) { out.indices.insert(out.indices.end(), {a, c, b}); };
    for (size_t i = 0; i < polygonCount; ++i) {
      const CPolygon& p = polygons[i];
      const uint32_t* v = &vertexOf[4 * i];
      if (p.isTriangle()) {
        triangle(v[0], v[1], v[2]);
        continue;
      }
      const Vector d02 = points[size_t(p.a)] - points[size_t(p.c)];
      const Vector d13 = points[size_t(p.b)] - points[size_t(p.d)];
      if (dot(d02, d02) <= dot(d13, d13)) {
        triangle(v[0], v[1], v[2]);
        triangle(v[0], v[2], v[3]);
      } else {
        triangle(v[0], v[1], v[3]);
        triangle(v[1], v[2], v[3]);
      }
    }

    if (!made.empty()) {
      for (int a = 0; a < 3; ++a) out.min[a] = out.max[a] = out.positions[size_t(a)];
      for (size_t j = 0; j < out.positions.size(); j += 3) {
        for (size_t a = 0; a < 3; ++a) {
          out.min[a] = std::min(out.min[a], out.positions[j + a]);
          out.max[a] = std::max(out.max[a], out.positions[j + a]);
        }
      }
    }
    return true;
  } catch (const std::bad_alloc&) {
    out = MeshData();
    return false;
  }
}

}  // namespace host::gltf
