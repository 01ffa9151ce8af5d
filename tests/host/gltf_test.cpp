// glTF export: documents built in code, exported, and read back with tinygltf's loader.
#include "host/gltf.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "host/app.h"
#include "host/bitmap.h"
#include "host/material.h"
#include "host/modeling.h"
#include "host/plugins.h"
#include "host/scene.h"

namespace {

using namespace host;
namespace fs = std::filesystem;

constexpr double kPi = std::numbers::pi;

// A plug-in tag of the tests.
constexpr int32_t kMarkerTag = 1059001;
// An empty TagData subclass; the factory registered in ExtrasKeepLayersTagsAndTheUnit returns it.
class MarkerTag : public TagData {};

// A 2 x 1 PNG: one red and one blue pixel.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x7b, 0x40, 0xe8, 0xdd, 0x00, 0x00, 0x00,
    0x0f, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xc0, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00,
    0x01, 0xff, 0x2b, 0xa9, 0x5c, 0x5d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A plain 3-vector for checks on glTF data, kept apart from the host's Vector.
struct Vec {
  double x = 0, y = 0, z = 0;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Divides each component by the length, so it needs a vector of nonzero length.
Vec unit(Vec a) {
  const double l = std::sqrt(dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}

// A glTF node's matrix, columns of 3 axes and an offset, as glTF defines it (T · R · S).
struct Affine {
  // axis[i] is column i of the linear part: where the unit vector along axis i goes.
  Vec axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vec off;
  // Applies the full matrix: the offset plus each column weighted by p's component. Example: unit
  // axes with off (1, 2, 3) map (1, 0, 0) to (2, 2, 3).
  Vec point(Vec p) const {
    return {off.x + axis[0].x * p.x + axis[1].x * p.y + axis[2].x * p.z,
            off.y + axis[0].y * p.x + axis[1].y * p.y + axis[2].y * p.z,
            off.z + axis[0].z * p.x + axis[1].z * p.y + axis[2].z * p.z};
  }
  // Applies only the linear part, by taking back the offset that point adds.
  Vec direction(Vec d) const { return minusOff(point(d)); }
  Vec minusOff(Vec p) const { return p - off; }
  // Composes so that the child's transform applies first: its axes pass through this linear part,
  // and its offset passes through the full matrix.
  Affine then(const Affine& child) const {  // this · child
    Affine r;
    for (int i = 0; i < 3; ++i) r.axis[i] = direction(child.axis[i]);
    r.off = point(child.off);
    return r;
  }
};

// Builds T · R · S from a node's fields; an absent field leaves that part as identity. The
// rotation columns are those of the unit quaternion (x, y, z, w): the identity (0, 0, 0, 1) yields
// the unit axes.
Affine nodeMatrix(const tinygltf::Node& n) {
  Affine m;
  if (n.rotation.size() == 4) {
    const double x = n.rotation[0], y = n.rotation[1], z = n.rotation[2], w = n.rotation[3];
    m.axis[0] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)};
    m.axis[1] = {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)};
    m.axis[2] = {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)};
  }
  // Scaling column i by scale[i] forms R · S, since a diagonal matrix on the right scales columns.
  if (n.scale.size() == 3)
    for (int i = 0; i < 3; ++i) m.axis[i] = {m.axis[i].x * n.scale[size_t(i)], m.axis[i].y * n.scale[size_t(i)],
                                             m.axis[i].z * n.scale[size_t(i)]};
  if (n.translation.size() == 3) m.off = {n.translation[0], n.translation[1], n.translation[2]};
  return m;
}

void expectNear(Vec a, Vec b, double eps = 1e-9) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Where the host puts a host point (document units) in glTF: Z negated, metres.
Vec inGltf(const Vector& p, double metres = 0.01) { return {p.x * metres, p.y * metres, -p.z * metres}; }

class Gltf : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("talvo_gltf_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    doc_ = BaseDocument::alloc();
    doc_->setDocumentName("Test");
  }
  void TearDown() override {
    // The document is freed before the app's plug-in and document registries are reset.
    BaseDocument::free(doc_);
    fs::remove_all(dir_);
    app::resetPlugins();
    app::resetDocuments();
    app::reset();
  }

  std::string file(const std::string& name) const { return (dir_ / name).string(); }

  // Appends o as the last child of parent, or after the last top-level object when there is none.
  // Objects thus keep the order in which a test adds them, which checks such as node indices 0 and
  // 1 in the placement test depend on.
  BaseObject* add(int32_t type, const char* name, BaseObject* parent = nullptr) {
    BaseObject* o = BaseObject::alloc(type);
    o->setName(name);
    BaseObject* pred = parent ? parent->getDownLast() : nullptr;
    if (!parent)
      for (BaseObject* top = doc_->getFirstObject(); top; top = top->getNext()) pred = top;
    doc_->insertObject(o, parent, pred);
    return o;
  }

  PolygonObject* addMesh(const char* name, const std::vector<Vector>& points, const std::vector<CPolygon>& polygons,
                         BaseObject* parent = nullptr) {
    // resizeObject sizes the point and polygon arrays before the copies write into them.
    PolygonObject* o = toPolygonObject(add(kObjectPolygon, name, parent));
    o->resizeObject(int32_t(points.size()), int32_t(polygons.size()));
    std::copy(points.begin(), points.end(), o->getPointW());
    std::copy(polygons.begin(), polygons.end(), o->getPolygonW());
    return o;
  }

  // Exports the document and reads it back; the warnings go to warnings_.
  tinygltf::Model exportAndLoad(const std::string& name = "out.glb") {
    warnings_.clear();
    String error;
    const std::string path = file(name);
    // Every warning the export reports is collected in warnings_; an export that fails records a
    // failure with its error text.
    EXPECT_TRUE(exportGltf(*doc_, path, &error, [this](const String& w) { warnings_.push_back(w); })) << error;
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string err, warn;
    // The name picks the loader: .glb is read as binary, any other name as JSON.
    const bool loaded = name.ends_with(".glb") ? loader.LoadBinaryFromFile(&model, &err, &warn, path)
                                               : loader.LoadASCIIFromFile(&model, &err, &warn, path);
    EXPECT_TRUE(loaded) << err;
    return model;
  }

  // Returns the nth node, counted from 0, with this name; when none matches it records a failure
  // and returns a static empty node so callers still get a reference.
  static const tinygltf::Node& node(const tinygltf::Model& m, const std::string& name, int nth = 0) {
    for (const tinygltf::Node& n : m.nodes)
      if (n.name == name && nth-- == 0) return n;
    ADD_FAILURE() << "no node " << name;
    static const tinygltf::Node none;
    return none;
  }

  // The node's matrix in the scene: its parents' applied after its own.
  static Affine world(const tinygltf::Model& m, const tinygltf::Node& n) {
    // The index comes from n's address within m.nodes, so n must be an element of that vector.
    const int index = int(&n - m.nodes.data());
    // Searches every node's children for n; a node found under no parent is a root and returns its
    // own matrix. Each recursive call climbs one parent.
    for (size_t p = 0; p < m.nodes.size(); ++p)
      for (int c : m.nodes[p].children)
        if (c == index) return world(m, m.nodes[p]).then(nodeMatrix(n));
    return nodeMatrix(n);
  }

  template <class T>
  static std::vector<T> read(const tinygltf::Model& m, int accessor) {
    // Copies count times the component count of T, starting at the accessor's place in its buffer,
    // as values lying one after another; T must match the accessor's component type.
    const tinygltf::Accessor& a = m.accessors[size_t(accessor)];
    const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
    const unsigned char* at = m.buffers[size_t(v.buffer)].data.data() + v.byteOffset + a.byteOffset;
    const size_t width = size_t(tinygltf::GetNumComponentsInType(uint32_t(a.type)));
    std::vector<T> out(a.count * width);
    std::memcpy(out.data(), at, out.size() * sizeof(T));
    return out;
  }
  static std::vector<uint32_t> indices(const tinygltf::Model& m, const tinygltf::Primitive& p) {
    const tinygltf::Accessor& a = m.accessors[size_t(p.indices)];
    // Index accessors may hold 16- or 32-bit values; 16-bit ones are widened so callers get one
    // type.
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) return read<uint32_t>(m, p.indices);
    const std::vector<uint16_t> narrow = read<uint16_t>(m, p.indices);
    return {narrow.begin(), narrow.end()};
  }
  static std::vector<Vec> vec3(const tinygltf::Model& m, int accessor) {
    const std::vector<float> f = read<float>(m, accessor);
    std::vector<Vec> out;
    // Groups the floats three at a time into points; an incomplete trailing group is dropped.
    for (size_t i = 0; i + 2 < f.size(); i += 3) out.push_back({f[i], f[i + 1], f[i + 2]});
    return out;
  }

  fs::path dir_;
  BaseDocument* doc_ = nullptr;
  std::vector<String> warnings_;
};

// An L-shaped floor facing up, its long arm along +Z and its foot along +X at Z = 0: seen
// from above, the host shows an L whose foot points right at the near end. glTF seen from
// above (looking down -Y, -Z up the screen) must show the same L: every point at (x, -z),
// every triangle facing up. Lengths go to metres whatever the document's unit.
TEST_F(Gltf, AnLShapeSeenFromAboveKeepsItsHandedness) {
  struct Case {
    double scale;
    int32_t unit;
    double metres;  // per document unit
  };
  // Each case gives a scale and unit for the document and, as metres, the length that one document
  // unit must have in glTF.
  for (const Case& c : {Case{1.0, 3, 0.01}, Case{1.0, 2, 1.0}, Case{2.0, 4, 0.002}}) {
    SCOPED_TRACE(c.metres);
    doc_->getSettingsInstance().setValue(kDocumentProjectScale,
                                         HostValue::custom(std::make_unique<UnitScaleData>(c.scale, c.unit)));
    const std::vector<Vector> points = {{0, 0, 0},     {100, 0, 0},   {200, 0, 0}, {200, 0, 100},
                                        {100, 0, 100}, {100, 0, 300}, {0, 0, 300}, {0, 0, 100}};
    // Both quadrangles run +Z first, then +X: their face normals point up (+Y).
    BaseObject* floor = addMesh("Floor", points, {{0, 7, 4, 1}, {7, 6, 5, 4}, {1, 4, 3, 2}});
    const tinygltf::Model m = exportAndLoad();
    ASSERT_EQ(m.meshes.size(), 1u);
    const tinygltf::Primitive& p = m.meshes[0].primitives[0];
    const std::vector<Vec> positions = vec3(m, p.attributes.at("POSITION"));
    const std::vector<Vec> normals = vec3(m, p.attributes.at("NORMAL"));
    ASSERT_EQ(positions.size(), points.size()) << "a flat floor shares every point";
    // Every point has y = 0, so matching x and z alone finds it; each must occur exactly once.
    for (const Vector& q : points) {
      const Vec want = inGltf(q, c.metres);
      EXPECT_EQ(std::count_if(positions.begin(), positions.end(),
                              [&](Vec v) { return std::abs(v.x - want.x) + std::abs(v.z - want.z) < 1e-6; }),
                1)
          << q.x << " " << q.z;
    }
    for (const Vec& n : normals) expectNear(n, {0, 1, 0}, 1e-6);
    const std::vector<uint32_t> tri = indices(m, p);
    ASSERT_EQ(tri.size(), 18u);
    for (size_t t = 0; t < tri.size(); t += 3) {
      // The winding's cross product must point up, the same way as the exported normals.
      const Vec n = cross(positions[tri[t + 1]] - positions[tri[t]], positions[tri[t + 2]] - positions[tri[t]]);
      EXPECT_GT(n.y, 0.0) << "triangle " << t / 3 << " faces down";
    }
    // The foot (x beyond 1 m) lies at the viewer's end of the arm: largest glTF z.
    double footZ = -1e9, armFarZ = 1e9;
    for (const Vec& v : positions) {
      // The threshold is 150 document units in metres; only the foot's points, at x = 200, lie
      // beyond it. They sit at host z 0 and 100, so at glTF z 0 and -1 m with metres 0.01, and the
      // largest is 0. The arm's far end at host z 300 gives -3 m.
      if (v.x > 1.5 * c.metres * 100) footZ = std::max(footZ, v.z);
      armFarZ = std::min(armFarZ, v.z);
    }
    EXPECT_NEAR(footZ, 0.0, 1e-9);
    EXPECT_NEAR(armFarZ, -3.0 * c.metres * 100, 1e-6);
    // Removing and freeing the floor before the next case keeps the next export to one mesh.
    floor->remove();
    BaseObject::free(floor);
  }
}

// Placements: a point of a child under a turned, scaled parent lands where the host's own
// matrices put it, mirrored into glTF; rotations are unit quaternions.
TEST_F(Gltf, NodesCarryTheHostsPlacementsMirrored) {
  BaseObject* parent = add(kObjectNull, "Parent");
  parent->setRelPos({100, 50, 200});
  parent->setRelRot({0.5, 0.2, -0.1});
  // The negative Z scale mirrors the parent, and the glTF matrices must reproduce that mirror.
  parent->setRelScale({1, 2, -1});
  BaseObject* child = add(kObjectNull, "Child", parent);
  child->setRelPos({10, -20, 30});
  child->setRelRot({-1.2, 0.4, 0.3});
  child->setRelScale({0.5, 1, 3});
  const tinygltf::Model m = exportAndLoad();
  for (const tinygltf::Node& n : m.nodes) {
    if (n.rotation.empty()) continue;
    EXPECT_NEAR(n.rotation[0] * n.rotation[0] + n.rotation[1] * n.rotation[1] + n.rotation[2] * n.rotation[2] +
                    n.rotation[3] * n.rotation[3],
                1.0, 1e-12);
  }
  const Affine placed = world(m, node(m, "Child"));
  // The origin, the three unit points and one general point fix the whole affine map; both sides
  // must agree once host points are taken into glTF.
  for (const Vector& p : {Vector{0, 0, 0}, Vector{1, 0, 0}, Vector{0, 1, 0}, Vector{0, 0, 1}, Vector{3, -4, 5}}) {
    const Vector host = transformPoint(child->getMg(), p);
    expectNear(placed.point(inGltf(p)), inGltf(host));
  }
  // Only Parent is a root, node 0, and Child is its single child, node 1.
  EXPECT_EQ(m.scenes[0].nodes, std::vector<int>{0});
  EXPECT_EQ(m.nodes[0].children, std::vector<int>{1});
}

// Cameras and a spot light with target tags look at their targets (glTF's -Z), also under
// a turned and stretched parent; a camera keeps its bank. A light of kind 0 (omni) has no
// direction to keep, a target tag linking nothing leaves the rotation as it is.
TEST_F(Gltf, TargetTagsTurnObjectsToTheirTargets) {
  BaseObject* rig = add(kObjectNull, "Rig");
  rig->setRelPos({-300, 100, 50});
  rig->setRelRot({0.7, 0.1, 0});
  rig->setRelScale({2, 1, 0.5});
  BaseObject* target = add(kObjectNull, "Target");
  target->setRelPos({500, 0, 900});
  BaseObject* camera = add(kObjectCamera, "Camera", rig);
  camera->setRelPos({10, 20, 30});
  camera->setRelRot({0, 0, 0.3});
  BaseObject* spot = add(kObjectLight, "Spot");
  // Kind 1, which the lights test below exports as a spot.
  spot->getDataInstance().setInt32(90002, 1);
  spot->setRelPos({0, 400, 0});
  BaseObject* banked = add(kObjectCamera, "Banked");
  banked->setRelPos({-100, 300, -400});
  banked->setRelRot({0, 0, 0.3});
  BaseObject* loose = add(kObjectCamera, "Loose");
  loose->setRelRot({0.25, 0, 0});
  // Camera sits under the turned and stretched Rig; Spot and Banked are top-level objects.
  for (BaseObject* o : {camera, spot, banked})
    o->makeTag(kTagTarget)->getDataInstance().setValue(kTargetTagLink, linkValue(target));
  // A target tag linking nothing must leave Loose's own rotation in place.
  loose->makeTag(kTagTarget)->getDataInstance().setValue(kTargetTagLink, linkValue(nullptr));

  const tinygltf::Model m = exportAndLoad();
  const Vec aim = world(m, node(m, "Target")).off;
  expectNear(aim, inGltf({500, 0, 900}));
  for (const char* name : {"Camera", "Spot", "Banked"}) {
    SCOPED_TRACE(name);
    const Affine w = world(m, node(m, name));
    // glTF cameras and lights look along their local -Z; taken into world space, that axis must
    // point at the target.
    const Vec forward = unit(w.direction({0, 0, -1}));
    expectNear(forward, unit(aim - w.off), 1e-9);
  }
  // The camera's own X axis leaves the horizontal by its bank.
  const Affine w = world(m, node(m, "Banked"));
  const Vec right = unit(w.direction({1, 0, 0}));
  const Vec forward = unit(w.direction({0, 0, -1}));
  // level is the horizontal direction at right angles to forward, where the X axis would lie with
  // no bank; its angle to the actual X axis is the bank, 0.3.
  const Vec level = unit(cross(forward, {0, 1, 0}));
  EXPECT_NEAR(std::acos(std::clamp(dot(right, level), -1.0, 1.0)), 0.3, 1e-6);

  const tinygltf::Node& l = node(m, "Loose");
  // Without a target, the forward axis follows Loose's own turn of 0.25: the host direction (sin
  // 0.25, 0, cos 0.25), mapped with metres 1 so that only Z is negated.
  expectNear(world(m, l).direction({0, 0, -1}), unit(inGltf({std::sin(0.25), 0, std::cos(0.25)}, 1)), 1e-12);
}

// Vertices: one per point and different normal and UV, no more; quadrangles split along
// their shorter diagonal; the normal tag, phong angle or faces give the normals.
TEST_F(Gltf, VerticesAreSharedWhereTheObjectSharesItsPoints) {
  const std::vector<Vector> cube = {{0, 0, 0},   {100, 0, 0},   {100, 100, 0},   {0, 100, 0},
                                    {0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}};
  // Outward faces: corners run so that the standard cross product points out.
  const std::vector<CPolygon> faces = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                       {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
  struct Case {
    const char* what;
    std::vector<Vector> points;
    std::vector<CPolygon> polygons;
    std::function<void(PolygonObject*)> tags;
    size_t vertices;
  };
  // Two quadrangles in the y = 0 plane that share the edge between points 2 and 3.
  const std::vector<Vector> strip = {{0, 0, 0}, {0, 0, 100}, {100, 0, 100}, {100, 0, 0}, {200, 0, 100}, {200, 0, 0}};
  const std::vector<CPolygon> two = {{0, 1, 2, 3}, {3, 2, 4, 5}};
  // Returns a tag setter that puts a UVW tag holding u on the object, one entry of four UVs per
  // polygon.
  auto uvws = [](std::vector<UVWStruct> u) {
    return [u](PolygonObject* o) { o->makeTag(kTagUvw)->uvws() = u; };
  };
  // Expected vertex counts are as follows. All points are shared: 6. In the third case the second
  // polygon gives points 2 and 3 the UVs (0, 1) and (0, 0) instead of the first's (1, 1) and (1,
  // 0), so both are duplicated: 8. A cube whose edges stay hard has four vertices per face: 24.
  // Phong smoothing every edge, or a normal tag with one direction, gives 8.
  const Case cases[] = {
      {"two quadrangles in a plane share their edge", strip, two, nullptr, 6},
      {"the same UVs across the edge keep it shared", strip, two,
       uvws({{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}}}), 6},
      {"different UVs across the edge split it", strip, two,
       uvws({{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}}), 8},
      {"a cube's faces without phong", cube, faces, nullptr, 24},
      {"a cube with phong within 30 degrees", cube, faces,
       [](PolygonObject* o) { o->makeTag(kTagPhong)->getDataInstance().setBool(kPhongAngleLimit, true); }, 24},
      {"a cube with phong without an angle limit", cube, faces, [](PolygonObject* o) { o->makeTag(kTagPhong); }, 8},
      {"a cube with one normal tag direction", cube, faces,
       [](PolygonObject* o) { o->makeTag(kTagNormal)->normals().assign(24, Vector{0, 0, 2}); }, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PolygonObject* o = addMesh("Mesh", c.points, c.polygons);
    if (c.tags) c.tags(o);
    const tinygltf::Model m = exportAndLoad();
    ASSERT_EQ(m.meshes.size(), 1u);
    const tinygltf::Primitive& p = m.meshes[0].primitives[0];
    const std::vector<Vec> positions = vec3(m, p.attributes.at("POSITION"));
    EXPECT_EQ(positions.size(), c.vertices);
    // Texture coordinates are exported exactly when the object has a UVW tag.
    EXPECT_EQ(p.attributes.contains("TEXCOORD_0"), o->getTag(kTagUvw) != nullptr);
    const std::vector<Vec> normals = vec3(m, p.attributes.at("NORMAL"));
    const std::vector<uint32_t> tri = indices(m, p);
    // Each polygon here is a quadrangle, split into two triangles of three indices.
    EXPECT_EQ(tri.size(), 6 * c.polygons.size());
    for (size_t t = 0; t < tri.size(); t += 3) {
      // Each triangle faces the way its normals point.
      const Vec n = cross(positions[tri[t + 1]] - positions[tri[t]], positions[tri[t + 2]] - positions[tri[t]]);
      const Vec given = normals[tri[t]];
      if (o->getTag(kTagNormal)) {
        // The tag's (0, 0, 2) comes out normalised with Z negated: (0, 0, -1).
        expectNear(given, {0, 0, -1}, 1e-6);
      } else {
        // Without a normal tag, the winding and the exported normal must agree in sign.
        EXPECT_GT(dot(n, given), 0.0) << "triangle " << t / 3;
      }
    }
    BaseObject* gone = o;
    gone->remove();
    BaseObject::free(gone);
  }

  // A kite whose b-d diagonal is the shorter one: both triangles hold b and d.
  addMesh("Kite", {{0, 0, 0}, {-10, 0, 50}, {0, 0, 200}, {10, 0, 50}}, {{0, 1, 2, 3}});
  const tinygltf::Model m = exportAndLoad();
  const tinygltf::Primitive& p = m.meshes[0].primitives[0];
  const std::vector<Vec> positions = vec3(m, p.attributes.at("POSITION"));
  const std::vector<uint32_t> tri = indices(m, p);
  ASSERT_EQ(tri.size(), 6u);
  for (size_t t = 0; t < 6; t += 3) {
    int onDiagonal = 0;
    // b and d are the only points with |x| = 10 units, 0.1 m in glTF.
    for (size_t k = 0; k < 3; ++k) onDiagonal += std::abs(std::abs(positions[tri[t + k]].x) - 0.1) < 1e-6;
    EXPECT_EQ(onDiagonal, 2) << "triangle " << t / 3;
  }
}

// A polygon naming a point the object does not have is left out with a warning; an
// object without polygons has no mesh.
TEST_F(Gltf, DamagedGeometryIsLeftOutWithAWarning) {
  // {0, 1, 2, 2} repeats its last point and is a triangle; {0, 1, 7, 7} names point 7 of three and
  // is dropped, leaving three indices.
  addMesh("Torn", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2, 2}, {0, 1, 7, 7}});
  addMesh("Empty", {{0, 0, 0}}, {});
  const tinygltf::Model m = exportAndLoad();
  ASSERT_EQ(m.meshes.size(), 1u);
  EXPECT_EQ(indices(m, m.meshes[0].primitives[0]).size(), 3u);
  EXPECT_EQ(node(m, "Empty").mesh, -1);
  ASSERT_EQ(warnings_.size(), 1u);
  // Torn's one bad polygon gives the one warning; Empty, with no polygons, gives none.
  EXPECT_NE(warnings_[0].find("\"Torn\": 1 polygons name points"), String::npos) << warnings_[0];
}

// Instances show the subtree of the object they link: meshes and lights are shared, the
// hidden source draws nothing, the instance's placement stands in for the source's own. An
// instance inside what it shows is left empty with a warning.
TEST_F(Gltf, InstancesRepeatNodesAndShareMeshes) {
  BaseObject* sources = add(kObjectNull, "Sources");
  // Render mode off hides Sources with its subtree, so nothing under it draws at the source.
  sources->setRenderMode(kModeOff);
  BaseObject* lamp = add(kObjectNull, "Lamp", sources);
  lamp->setRelPos({7, 7, 7});
  addMesh("Shade", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2, 2}}, lamp)->setRelPos({0, 50, 0});
  add(kObjectLight, "Bulb", lamp);
  // Loop is an instance of Lamp placed inside Lamp, a cycle the export has to stop.
  BaseObject* loop = add(kObjectInstance, "Loop", lamp);
  loop->getDataInstance().setValue(kInstanceObjectLink, linkValue(lamp));
  BaseObject* instances = add(kObjectNull, "Instances");
  for (double x : {100.0, 200.0}) {
    BaseObject* i = add(kObjectInstance, x < 150 ? "Lamp 1" : "Lamp 2", instances);
    i->getDataInstance().setValue(kInstanceObjectLink, linkValue(lamp));
    i->setRelPos({x, 0, 0});
  }
  const tinygltf::Model m = exportAndLoad();
  // One mesh and one light, although Shade and Bulb appear under both instances.
  EXPECT_EQ(m.meshes.size(), 1u);
  EXPECT_EQ(m.lights.size(), 1u);
  EXPECT_EQ(node(m, "Shade").mesh, -1) << "the source is hidden";
  EXPECT_TRUE(node(m, "Sources").extras.Get("hidden").Get<bool>());
  for (const char* name : {"Lamp 1", "Lamp 2"}) {
    SCOPED_TRACE(name);
    const tinygltf::Node& i = node(m, name);
    ASSERT_EQ(i.children.size(), 3u);
    // Shade's world offset is the instance's position plus Shade's (0, 50, 0), e.g. (100, 50, 0)
    // for Lamp 1; Lamp's own (7, 7, 7) is not added.
    const tinygltf::Node& shade = m.nodes[size_t(i.children[0])];
    EXPECT_EQ(shade.name, "Shade");
    EXPECT_EQ(shade.mesh, 0);
    EXPECT_TRUE(m.nodes[size_t(i.children[1])].extensions.contains("KHR_lights_punctual"));
    const tinygltf::Node& inner = m.nodes[size_t(i.children[2])];
    EXPECT_EQ(inner.name, "Loop");
    EXPECT_TRUE(inner.children.empty());
    // The shade's corner sits where the instance puts it, not where the source's own
    // placement would.
    expectNear(world(m, shade).off, inGltf({std::string(name) == "Lamp 1" ? 100.0 : 200.0, 50, 0}));
  }
  EXPECT_EQ(std::count_if(warnings_.begin(), warnings_.end(),
                          [](const String& w) { return w.find("\"Loop\" shows an object that holds it") != w.npos; }),
            2);
}

class GltfMaterials : public Gltf {
 protected:
  void SetUp() override {
    Gltf::SetUp();
    // The picture's name holds a space, which a .gltf's relative URI must encode as %20.
    fs::create_directories(dir_ / "tex");
    std::ofstream(dir_ / "tex" / "red blue.png", std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof(kPng));
  }
  BaseMaterial* material(const char* name, Vector color) {
    BaseMaterial* m = BaseMaterial::alloc(kMaterialStandard);
    m->setName(name);
    // The channel data is copied into a local Container, changed, then stored back with setData;
    // changing the copy alone would not reach the channel.
    Container data = m->getChannel(kChannelColor)->getData();
    data.setVector(kChannelDataColor, color);
    m->getChannel(kChannelColor)->setData(data);
    // Inserts after the last material, or as the first when there is none, so materials keep the
    // order they are made in.
    doc_->insertMaterial(m, doc_->materials().empty() ? nullptr : doc_->materials().back());
    return m;
  }
  void texture(BaseMaterial* m, int32_t channel, const String& file) {
    Container data = m->getChannel(channel)->getData();
    data.setFilename(kChannelDataTexture, Filename(file));
    // The texture is named by its bare file name together with tex as the suggested folder; the
    // export has to find red blue.png from the two.
    data.setFilename(kChannelDataSuggestedFolder, Filename((dir_ / "tex").string()));
    m->getChannel(channel)->setData(data);
  }
  // A triangle under a null whose texture tag links the material.
  BaseTag* assign(BaseMaterial* m, const char* name, double lengthX = 1.0, double lengthY = 1.0) {
    BaseObject* group = add(kObjectNull, name);
    BaseTag* tag = group->makeTag(kTagTexture);
    tag->getDataInstance().setValue(kTextureTagMaterial, linkValue(m));
    tag->getDataInstance().setReal(kTextureTagLengthX, lengthX);
    tag->getDataInstance().setReal(kTextureTagLengthY, lengthY);
    addMesh((std::string(name) + " mesh").c_str(), {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 2, 1, 1}}, group);
    return tag;
  }
  static const tinygltf::Material& byName(const tinygltf::Model& m, const std::string& name) {
    for (const tinygltf::Material& x : m.materials)
      if (x.name == name) return x;
    ADD_FAILURE() << "no material " << name;
    static const tinygltf::Material none;
    return none;
  }
};

// Colour, texture with its tiling, alpha and transparency, as the host would render them;
// a material shows once per tiling; one picture is one texture.
TEST_F(GltfMaterials, MaterialsCarryColourTextureAndAlpha) {
  // Colour (0.5, 0.25, 1.5) at brightness 0.5 exports as (0.25, 0.125, 0.75).
  BaseMaterial* plain = material("Plain", {0.5, 0.25, 1.5});
  Container c = plain->getChannel(kChannelColor)->getData();
  c.setReal(kChannelDataBrightness, 0.5);
  plain->getChannel(kChannelColor)->setData(c);
  BaseMaterial* tiled = material("Tiled", {0.1, 0.1, 0.1});
  texture(tiled, kChannelColor, "red blue.png");
  BaseMaterial* leaves = material("Leaves", {0.1, 0.1, 0.1});
  texture(leaves, kChannelColor, "red blue.png");
  texture(leaves, kChannelAlpha, "red blue.png");
  leaves->getDataInstance().setInt32(kMaterialUseAlpha, 1);
  BaseMaterial* glass = material("Glass", {0.2, 0.4, 0.6});
  glass->getDataInstance().setInt32(kMaterialUseTransparency, 1);
  glass->getDataInstance().setReal(kMaterialTransparencyBrightness, 0.25);
  BaseMaterial* dark = material("Dark", {1, 1, 1});
  dark->getDataInstance().setInt32(kMaterialUseColor, 0);
  BaseMaterial* shaded = material("Shaded", {1, 1, 1});
  BaseShader* filter = BaseShader::alloc(kShaderFilter);
  BaseShader* bitmap = BaseShader::alloc(kShaderBitmap);
  shaded->insertShader(filter);
  filter->insertShader(bitmap);
  bitmap->getDataInstance().setFilename(kBitmapShaderFile, Filename((dir_ / "tex" / "red blue.png").string()));
  filter->getDataInstance().setValue(kFilterShaderLink, linkValue(bitmap));
  c = shaded->getChannel(kChannelColor)->getData();
  c.setValue(kChannelDataTexture, linkValue(filter));
  shaded->getChannel(kChannelColor)->setData(c);
  BaseMaterial* lost = material("Lost", {0.3, 0.3, 0.3});
  texture(lost, kChannelColor, "missing.jpg");

  assign(plain, "A");
  // Lengths 2 and -4 give the transform scales 1/2 = 0.5 and 1/-4 = -0.25. D's lengths of 1 need
  // no transform, so Tiled is exported twice.
  assign(tiled, "B", 2.0, -4.0);
  assign(tiled, "C", 2.0, -4.0);
  assign(tiled, "D");
  assign(leaves, "E");
  assign(glass, "F");
  assign(dark, "G");
  assign(shaded, "H");
  assign(lost, "I");
  // No object uses this material, so it is not exported.
  material("Unused", {1, 1, 1});

  for (const char* name : {"out.glb", "out.gltf"}) {
    SCOPED_TRACE(name);
    const tinygltf::Model m = exportAndLoad(name);
    // Plain, Tiled twice, Leaves, Glass, Dark, Shaded and Lost make eight.
    EXPECT_EQ(m.materials.size(), 8u) << "Tiled twice, Unused never";
    const tinygltf::Material& p = byName(m, "Plain");
    EXPECT_EQ(p.pbrMetallicRoughness.baseColorFactor, (std::vector<double>{0.25, 0.125, 0.75, 1.0}));
    EXPECT_EQ(p.pbrMetallicRoughness.metallicFactor, 0.0);
    EXPECT_TRUE(p.doubleSided);
    EXPECT_EQ(p.alphaMode, "OPAQUE");
    auto materialOf = [&](const char* mesh) { return m.meshes[size_t(node(m, mesh).mesh)].primitives[0].material; };
    EXPECT_EQ(materialOf("B mesh"), materialOf("C mesh")) << "same material and tiling";
    EXPECT_NE(materialOf("B mesh"), materialOf("D mesh"));
    const tinygltf::Material& t = m.materials[size_t(materialOf("B mesh"))];
    EXPECT_EQ(t.name, "Tiled");
    EXPECT_EQ(t.pbrMetallicRoughness.baseColorFactor, (std::vector<double>{1, 1, 1, 1})) << "the picture shows as it is";
    const tinygltf::Value& transform = t.pbrMetallicRoughness.baseColorTexture.extensions.at("KHR_texture_transform");
    EXPECT_EQ(transform.Get("scale").Get(0).GetNumberAsDouble(), 0.5);
    EXPECT_EQ(transform.Get("scale").Get(1).GetNumberAsDouble(), -0.25);
    const tinygltf::Material& untiled = m.materials[size_t(materialOf("D mesh"))];
    EXPECT_TRUE(untiled.pbrMetallicRoughness.baseColorTexture.extensions.empty());
    EXPECT_NE(std::find(m.extensionsUsed.begin(), m.extensionsUsed.end(), "KHR_texture_transform"),
              m.extensionsUsed.end());
    EXPECT_EQ(byName(m, "Leaves").alphaMode, "MASK");
    EXPECT_EQ(byName(m, "Glass").alphaMode, "BLEND");
    // A transparency of 0.25 leaves alpha 1 - 0.25 = 0.75.
    EXPECT_EQ(byName(m, "Glass").pbrMetallicRoughness.baseColorFactor[3], 0.75);
    EXPECT_EQ(byName(m, "Dark").pbrMetallicRoughness.baseColorFactor, (std::vector<double>{0, 0, 0, 1}));
    EXPECT_GE(byName(m, "Shaded").pbrMetallicRoughness.baseColorTexture.index, 0);
    EXPECT_EQ(byName(m, "Lost").pbrMetallicRoughness.baseColorTexture.index, -1);
    EXPECT_EQ(byName(m, "Lost").pbrMetallicRoughness.baseColorFactor[0], 0.3);

    // One picture, one image: embedded in a .glb, beside a .gltf by a relative URI.
    ASSERT_EQ(m.images.size(), 1u);
    // Tiled, Leaves and Shaded all show red blue.png, so one image serves them all; Lost's missing
    // file adds none.
    EXPECT_EQ(m.images[0].width, 2) << "the loader read the picture";
    if (std::string(name).ends_with(".glb")) {
      EXPECT_GE(m.images[0].bufferView, 0);
      EXPECT_EQ(m.images[0].mimeType, "image/png");
    } else {
      EXPECT_EQ(m.images[0].uri, "tex/red%20blue.png");
    }
    // The only warning is the one for Lost's missing picture.
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("missing.jpg not found"), String::npos) << warnings_[0];
  }
}

// A TIFF picture, which glTF cannot hold, is written as PNG; an alpha picture that is not
// the colour picture cannot be the colour's alpha and is left out with a warning.
TEST_F(GltfMaterials, TiffPicturesBecomePng) {
  BaseBitmap* bitmap = BaseBitmap::alloc();
  ASSERT_TRUE(bitmap->init(3, 2));
  // Pixel (2, 1) gets the colour that is checked after the export.
  bitmap->setPixel(2, 1, {10, 20, 30, 255});
  ASSERT_TRUE(bitmap->save(Filename((dir_ / "tex" / "photo.tif").string())));
  BaseBitmap::free(bitmap);
  BaseMaterial* photo = material("Photo", {1, 1, 1});
  texture(photo, kChannelColor, "photo.tif");
  texture(photo, kChannelAlpha, "red blue.png");
  photo->getDataInstance().setInt32(kMaterialUseAlpha, 1);
  assign(photo, "A");
  for (const char* name : {"out.glb", "out.gltf"}) {
    SCOPED_TRACE(name);
    const tinygltf::Model m = exportAndLoad(name);
    ASSERT_EQ(m.images.size(), 1u);
    EXPECT_EQ(m.images[0].mimeType, "image/png");
    // The converted picture is embedded through a buffer view in both formats, the .gltf included.
    EXPECT_GE(m.images[0].bufferView, 0);
    ASSERT_EQ(m.images[0].width, 3);
    // In RGBA rows three pixels wide, pixel (2, 1) starts at 4 × (1 × 3 + 2) = 20; byte 21 is its
    // green, 20.
    EXPECT_EQ(m.images[0].image[4 * (1 * 3 + 2) + 1], 20);
    // The alpha picture differs from the colour picture, so no alpha is used and the material
    // stays opaque.
    EXPECT_EQ(m.materials[0].alphaMode, "OPAQUE");
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("alpha picture is not its colour picture"), String::npos);
  }
}

// Lights: the kind, colour, intensity and cone of every light kind; cameras: the field of
// view on a 36 x 24 frame.
TEST_F(Gltf, LightsAndCamerasBecomePunctualLightsAndPerspectiveCameras) {
  struct Case {
    int32_t kind;
    const char* type;
    double intensity;  // brightness 2, falloff distance 500 cm when on
    bool falloff;
  };
  const Case cases[] = {{0, "point", 2 * 25.0, true},  {0, "point", 2 * 100.0, false}, {1, "spot", 2 * 25.0, true},
                        {2, "spot", 2 * 25.0, true},   {3, "directional", 2, true},     {4, "directional", 2, false},
                        {5, "directional", 2, true},   {6, "directional", 2, true},     {7, "point", 2 * 25.0, true},
                        {8, "point", 2 * 25.0, true},  {9, "point", 2 * 25.0, true}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    BaseObject* light = add(kObjectLight, ("L" + std::to_string(i)).c_str());
    Container& p = light->getDataInstance();
    p.setInt32(90002, cases[i].kind);
    p.setVector(90000, {1.5, 0.5, -1});
    p.setReal(90001, 2.0);
    p.setInt32(70001, cases[i].falloff ? 1 : 0);
    p.setReal(70009, 500);
    p.setReal(90010, 20 * kPi / 180);
    p.setReal(90011, 60 * kPi / 180);
  }
  BaseObject* camera = add(kObjectCamera, "Camera");
  camera->getDataInstance().setReal(kCameraFocus, 18.0);
  add(kObjectCamera, "New camera");
  // Makes Camera the view's scene camera; the scene's viewCamera extra must point to it.
  doc_->getActiveBaseDraw()->setSceneCamera(camera);

  const tinygltf::Model m = exportAndLoad();
  ASSERT_EQ(m.lights.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const tinygltf::Light& l = m.lights[size_t(node(m, "L" + std::to_string(i)).extensions.at("KHR_lights_punctual")
                                                   .Get("light")
                                                   .GetNumberAsInt())];
    EXPECT_EQ(l.type, cases[i].type);
    // The stored colour (1.5, 0.5, -1) comes out with each component clamped to 0..1.
    EXPECT_EQ(l.color, (std::vector<double>{1.0, 0.5, 0.0}));
    EXPECT_NEAR(l.intensity, cases[i].intensity, 1e-9);
    // A range of 5 m is the 500 cm falloff distance in metres; directional lights and lights
    // without falloff have a range of 0.
    EXPECT_EQ(l.range, cases[i].falloff && l.type != "directional" ? 5.0 : 0.0);
    // The host's kind is kept in extras, so kinds that share a glTF type stay apart.
    EXPECT_EQ(l.extras.Get("type").GetNumberAsInt(), cases[i].kind);
    if (l.type == "spot") {
      // The cone angles set as 20 and 60 degrees come out halved, as 10 and 30.
      EXPECT_NEAR(l.spot.innerConeAngle, 10 * kPi / 180, 1e-12);
      EXPECT_NEAR(l.spot.outerConeAngle, 30 * kPi / 180, 1e-12);
    }
  }
  ASSERT_EQ(m.cameras.size(), 2u);
  const tinygltf::Camera& c = m.cameras[size_t(node(m, "Camera").camera)];
  EXPECT_EQ(c.type, "perspective");
  // Half the 24-unit frame height over a focus of 18 gives the half angle, so yfov = 2 atan(12 /
  // 18); the 36 × 24 frame gives aspect 1.5.
  EXPECT_NEAR(c.perspective.yfov, 2 * std::atan(12.0 / 18.0), 1e-12);
  EXPECT_EQ(c.perspective.aspectRatio, 1.5);
  // The camera left at its defaults exports the yfov of focus 36.
  EXPECT_NEAR(m.cameras[size_t(node(m, "New camera").camera)].perspective.yfov, 2 * std::atan(12.0 / 36.0), 1e-12);
  // viewCamera holds Camera's node index, found from its address in m.nodes.
  EXPECT_EQ(m.scenes[0].extras.Get("viewCamera").GetNumberAsInt(), int(&node(m, "Camera") - m.nodes.data()));
}

// What glTF has no field for goes into extras: host layers, the tags of plug-ins, hidden
// objects, the document's unit.
TEST_F(Gltf, ExtrasKeepLayersTagsAndTheUnit) {
  LayerObject* building = LayerObject::alloc();
  building->setName("Building");
  building->insertUnderLast(doc_);
  LayerObject* walls = LayerObject::alloc();
  walls->setName("Walls");
  // Walls is inserted under Building, so Root's layer path joins both names with a slash.
  walls->insertUnderLast(doc_, building);
  BaseObject* root = add(kObjectNull, "Root");
  root->setLayerObject(walls);
  // Registers kMarkerTag so that BaseTag::alloc can make one; TearDown's resetPlugins removes it
  // again.
  ASSERT_TRUE(registerTagPlugin(
      kMarkerTag, "Marker", kTagVisible, [] { return new MarkerTag; }, "Tmarker", 0));
  BaseTag* marker = BaseTag::alloc(kMarkerTag);
  ASSERT_NE(marker, nullptr);
  marker->setName("Marker");
  marker->getDataInstance().setString(30108, "Two-storey house");
  // Plug-in parameters are exported under their ids written as strings; a link parameter becomes
  // an object that names the linked object.
  marker->getDataInstance().setValue(30110, linkValue(root));
  root->insertTag(marker);
  BaseObject* off = add(kObjectNull, "Off", root);
  off->setRenderMode(kModeOff);

  const tinygltf::Model m = exportAndLoad();
  const tinygltf::Value& extras = node(m, "Root").extras;
  EXPECT_EQ(extras.Get("layer").Get<std::string>(), "Building/Walls");
  const tinygltf::Value& tag = extras.Get("tags").Get(0);
  EXPECT_EQ(tag.Get("type").GetNumberAsInt(), kMarkerTag);
  EXPECT_EQ(tag.Get("name").Get<std::string>(), "Marker");
  EXPECT_EQ(tag.Get("params").Get("30108").Get<std::string>(), "Two-storey house");
  EXPECT_EQ(tag.Get("params").Get("30110").Get("link").Get<std::string>(), "Root");
  EXPECT_TRUE(node(m, "Off").extras.Get("hidden").Get<bool>());
  // No scale was set, so the document's default unit exports as cm.
  EXPECT_EQ(m.scenes[0].extras.Get("unit").Get<std::string>(), "cm");
  EXPECT_EQ(m.scenes[0].name, "Test");
}

// A failed export leaves no file behind and an existing file as it was; other names are no
// glTF.
TEST_F(Gltf, AFailedExportLeavesNoFile) {
  add(kObjectNull, "Null");
  String error;
  // The folder missing does not exist; the export fails and must not create it.
  EXPECT_FALSE(exportGltf(*doc_, file("missing/out.glb"), &error, nullptr));
  EXPECT_NE(error.find("cannot write"), String::npos) << error;
  EXPECT_FALSE(fs::exists(dir_ / "missing"));

  // The name is taken by a folder: the renaming fails, the folder stays, no part remains.
  fs::create_directories(dir_ / "taken.glb" / "inside");
  // The name is taken by a non-empty folder, so the last step fails, and taken.glb.part must not
  // remain beside it.
  EXPECT_FALSE(exportGltf(*doc_, file("taken.glb"), &error, nullptr));
  EXPECT_TRUE(fs::is_directory(dir_ / "taken.glb" / "inside"));
  EXPECT_FALSE(fs::exists(dir_ / "taken.glb.part"));

  // A name that is not glTF is refused, and no out.obj appears.
  EXPECT_FALSE(exportGltf(*doc_, file("out.obj"), &error, nullptr));
  EXPECT_FALSE(fs::exists(dir_ / "out.obj"));
  // Case is ignored and only the last extension counts, so b.glb.doc is no glTF name.
  EXPECT_TRUE(isGltfFileName(Filename("a/B.GLTF")));
  EXPECT_FALSE(isGltfFileName(Filename("b.glb.doc")));
}

}  // namespace
