// The bundled example: a two-storey house of 10 m x 8 m with a gable roof, windows and doors
// placed as repeated library parts, a ceiling lamp with its light, two free lights and three
// cameras.

#include <algorithm>
#include <cmath>
#include <limits>

#include "scenegen/mesh.h"
#include "scenegen/scenegen.h"

namespace talvo::scenegen {
namespace {

using namespace testsupport;

// These values index the shaders table, d.shaderInternals and d.shaderC4D; kShaderCount sizes all
// three.
enum Shader : int32_t {
  kBrick,
  kOak,
  kPlaster,
  kConcrete,
  kRoofTiles,
  kGlass,
  kMetal,
  kLampShade,
  kShaderCount
};
// The story, class and layer values match the order in which makeExampleScene adds those records.
enum Story : int32_t { kGround, kFirst };
enum Class : int32_t { kWallClass, kSlabClass, kRoofClass, kWindowClass, kDoorClass, kLampClass };
enum Layer : int32_t { kWalls, kSlabs, kRoof, kOpenings, kLighting };

constexpr double kStoryHeight = 300.0;
constexpr double kWallHeight = 280.0;

// valueType tags which field holds the value: 1 for realValue, 2 for stringValue, 3 for realCells,
// and, in the oak table below, 4 for stringCells.
ParameterEntry realEntry(std::string name, double value) {
  ParameterEntry e;
  e.name = std::move(name);
  e.valueType = 1;
  e.realValue = value;
  return e;
}

ParameterEntry stringEntry(std::string name, std::string value) {
  ParameterEntry e;
  e.name = std::move(name);
  e.valueType = 2;
  e.stringValue = std::move(value);
  return e;
}

ParameterEntry colorEntry(std::string name, const Vec3& c) {
  ParameterEntry e;
  e.name = std::move(name);
  e.valueType = 3;
  e.rows = 3;  // a colour is one column of three reals
  e.columns = 1;
  e.realCells = {c[0], c[1], c[2]};
  return e;
}

// Appends elements to a SceneDescription and keeps its points, polygons, uvws and normals in step:
// one polygon, one uvw and one normal per face. Call finishSceneBox after the last element.
class Builder {
 public:
  explicit Builder(SceneDescription& d) : d_(d) {}

  // Appends an element whose mesh is already in world coordinates.
  int32_t addElement(ElementRecord element, const LocalMesh& mesh) {
    // The mesh points are copied as they are.
    return append(std::move(element), mesh, nullptr);
  }

  // Appends a placed library part; the mesh is in the part's own frame.
  int32_t addPlaced(ElementRecord element, const LocalMesh& mesh) {
    // The Placement is taken from the record itself, so the transformed points agree with the
    // position, angle, sizes and mirroring the record stores.
    Placement p;
    p.origin = element.position;
    p.angleDegrees = element.angle;
    p.size = element.size;
    p.baseSize = element.baseSize;
    p.mirrored = element.mirrored;
    element.placed = true;
    return append(std::move(element), mesh, &p);
  }

  // Computes the scene box over every point added so far. With no points it stays all zeros.
  void finishSceneBox() {
    std::array<double, 6> box{};
    if (!d_.points.empty()) {
      box = {std::numeric_limits<double>::max(),    std::numeric_limits<double>::max(),
             std::numeric_limits<double>::max(),    std::numeric_limits<double>::lowest(),
             std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
      for (const PointRecord& p : d_.points) {
        const double v[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
          box[i] = std::min(box[i], v[i]);
          box[i + 3] = std::max(box[i + 3], v[i]);
        }
      }
    }
    d_.info.sceneBox = box;
  }

 private:
  int32_t append(ElementRecord element, const LocalMesh& mesh, const Placement* placement) {
    // index and base are taken before anything is pushed, so the mesh's local corner c becomes
    // point base + c.
    const int32_t index = int32_t(d_.elements.size());
    const int32_t base = int32_t(d_.points.size());
    d_.elements.push_back(std::move(element));
    // The world positions are kept for the normals, which therefore follow the placement,
    // including rotation and mirroring.
    std::vector<Vec3> world(mesh.points.size());
    for (size_t i = 0; i < mesh.points.size(); ++i) {
      world[i] = placement ? placement->apply(mesh.points[i]) : mesh.points[i];
      d_.points.push_back({world[i][0], world[i][1], world[i][2]});
    }
    for (int32_t f = 0; f < mesh.faceCount(); ++f) {
      std::span<const int32_t> corners = mesh.faceCorners(f);
      PolygonRecord& poly = d_.polygons.emplace_back();
      // Each face adds one polygon, one uvw and one normal at the same index.
      poly.shaderIndex = mesh.faceShader[size_t(f)];
      poly.elementIndex = index;
      for (int32_t c : corners) poly.pointIndices.push_back(base + c);
      std::span<const Vec2> uv = mesh.faceUvs(f);
      d_.uvws.emplace_back().uv.assign(uv.begin(), uv.end());
      d_.normals.push_back(faceNormal(world, corners));
    }
    return index;
  }

  // Newell's method, normalised.
  static NormalRecord faceNormal(const std::vector<Vec3>& p, std::span<const int32_t> corners) {
    // Sums edge terms around the polygon. For the triangle (0,0,0), (1,0,0), (0,1,0) only the
    // x-to-y edge adds to n[2], giving (0, 0, 1): counter-clockwise seen from +z points along +z.
    double n[3] = {0, 0, 0};
    for (size_t i = 0; i < corners.size(); ++i) {
      const Vec3& a = p[size_t(corners[i])];
      const Vec3& b = p[size_t(corners[(i + 1) % corners.size()])];
      n[0] += (a[1] - b[1]) * (a[2] + b[2]);
      n[1] += (a[2] - b[2]) * (a[0] + b[0]);
      n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A degenerate face gets the up vector instead of a division by zero.
    if (len == 0.0) return {0, 1, 0};
    return {n[0] / len, n[1] / len, n[2] / len};
  }

  SceneDescription& d_;
};

ElementRecord element(std::string name, int32_t layer, int32_t cls, int32_t story) {
  ElementRecord e;
  e.name = std::move(name);
  e.layerIndex = layer;
  e.classIndex = cls;
  e.storyIndex = story;
  return e;
}

ElementRecord placedElement(std::string name, int32_t layer, int32_t cls, int32_t story, std::string library,
                            const Vec3& position, double angle, const Vec3& baseSize, bool mirrored = false,
                            double widthScale = 1.0) {
  ElementRecord e = element(std::move(name), layer, cls, story);
  e.placed = true;
  e.libraryName = std::move(library);
  e.position = position;
  e.angle = angle;
  e.baseSize = baseSize;
  // widthScale stretches only x, and baseSize keeps the part's own size.
  e.size = {baseSize[0] * widthScale, baseSize[1], baseSize[2]};
  e.mirrored = mirrored;
  return e;
}

LocalMesh boxMesh(const Vec3& lo, const Vec3& hi, int32_t shader,
                  const std::array<int32_t, 3>& divisions = {1, 1, 1}) {
  LocalMesh m;
  addBox(m, lo, hi, shader, divisions);
  return m;
}

// Window 120 x 150, 12 deep: frame block and a glass pane in the middle of its depth.
LocalMesh windowMesh() {
  LocalMesh m;
  addBox(m, {0, 0, 0}, {120, 150, 12}, kOak);
  // The pane sits at half the frame's depth, inset 10 cm on every side, so it is 100 wide and 130
  // tall, hence v runs to 1.3.
  const int32_t p[4] = {m.addPoint({10, 10, 6}), m.addPoint({110, 10, 6}), m.addPoint({110, 140, 6}),
                        m.addPoint({10, 140, 6})};
  const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1.3}, {0, 1.3}};
  m.addFace(kGlass, p, uv);
  return m;
}

// Door 90 x 210, 6 deep: leaf and a small handle.
LocalMesh doorMesh() {
  LocalMesh m;
  addBox(m, {0, 0, 0}, {90, 210, 6}, kOak, {1, 2, 1});
  addBox(m, {75, 95, 6}, {85, 100, 10}, kMetal);
  return m;
}

// Ceiling lamp 40 x 40 x 30: an octagonal shade below a short cord.
LocalMesh lampMesh() {
  LocalMesh m;
  // An octagonal shade of radius 20 and height 18, centred in the 40 × 40 footprint, with a cord
  // box from y = 18 to y = 30.
  addPrism(m, {20, 0, 20}, 20, 18, 8, 1, kLampShade, kLampShade);
  addBox(m, {19, 18, 19}, {21, 30, 21}, kMetal);
  return m;
}

// Both roof slopes from the eaves to the ridge along x, and the two gable triangles.
LocalMesh roofMesh() {
  LocalMesh m;
  // The eave is at 580 and the ridge at 830. The roof overhangs the 1000 × 800 walls by 30 on
  // every side.
  const double eave = 2 * kStoryHeight - 20;  // top of the first floor walls
  const double ridge = eave + 250;
  const int32_t a = m.addPoint({-30, eave, -30});
  const int32_t b = m.addPoint({1030, eave, -30});
  const int32_t c = m.addPoint({1030, eave, 830});
  const int32_t d = m.addPoint({-30, eave, 830});
  const int32_t r0 = m.addPoint({-30, ridge, 400});
  const int32_t r1 = m.addPoint({1030, ridge, 400});
  // u runs along x over 1060 cm, giving 10.6, and v runs up the slope of about 497 cm, giving 5.0,
  // both in metres.
  const Vec2 slopeUv[4] = {{0, 0}, {0, 5.0}, {10.6, 5.0}, {10.6, 0}};  // eave, ridge, ridge, eave
  const int32_t south[4] = {a, r0, r1, b};
  const int32_t north[4] = {c, r1, r0, d};
  m.addFace(kRoofTiles, south, slopeUv);
  m.addFace(kRoofTiles, north, slopeUv);
  for (double x : {0.0, 1000.0}) {
    // The gables sit on the wall lines x = 0 and x = 1000, not at the overhang; their uv is 8 m
    // wide and 2.5 m high.
    const int32_t g0 = m.addPoint({x, eave, 0});
    const int32_t g1 = m.addPoint({x, eave, 800});
    const int32_t g2 = m.addPoint({x, ridge, 400});
    // Both gables face outwards.
    const int32_t west[3] = {g0, g1, g2};
    const Vec2 westUv[3] = {{0, 0}, {8, 0}, {4, 2.5}};
    // The winding is reversed from the west gable so that its normal points toward +x.
    const int32_t east[3] = {g0, g2, g1};
    const Vec2 eastUv[3] = {{0, 0}, {4, 2.5}, {8, 0}};
    if (x == 0.0) {
      m.addFace(kBrick, west, westUv);
    } else {
      m.addFace(kBrick, east, eastUv);
    }
  }
  return m;
}

void addStoreyWalls(Builder& b, int32_t story, const char* suffix) {
  const double y0 = story * kStoryHeight;
  const double y1 = y0 + kWallHeight;
  // Long walls get 5 divisions along x and 2 up, and short walls get 2 up and 4 along z. The short
  // walls fit between the long ones, from z = 20 to z = 780, so the corners are not doubled.
  const std::array<int32_t, 3> long_ = {5, 2, 1};
  const std::array<int32_t, 3> short_ = {1, 2, 4};
  b.addElement(element(std::string("Wall South ") + suffix, kWalls, kWallClass, story),
               boxMesh({0, y0, 0}, {1000, y1, 20}, kBrick, long_));
  b.addElement(element(std::string("Wall North ") + suffix, kWalls, kWallClass, story),
               boxMesh({0, y0, 780}, {1000, y1, 800}, kBrick, long_));
  b.addElement(element(std::string("Wall West ") + suffix, kWalls, kWallClass, story),
               boxMesh({0, y0, 20}, {20, y1, 780}, kPlaster, short_));
  b.addElement(element(std::string("Wall East ") + suffix, kWalls, kWallClass, story),
               boxMesh({980, y0, 20}, {1000, y1, 780}, kPlaster, short_));
}

}  // namespace

SceneDescription makeExampleScene() {
  SceneDescription d;
  d.header.version = kVersion250;
  d.header.headerText = "Scene export";
  d.header.headerString1 = "scenegen example";
  d.header.headerString2 = "Two-storey house";
  d.header.doublePrecision = false;
  // UTF-8 strings are needed because the oak shader's name contains an en dash.
  d.header.utf8Strings = true;
  d.header.fileUnitCode = 2;
  d.header.fileUnit = 0.01;
  d.header.infoNumber = 4021;
  d.info.headerInt2 = 0;
  d.info.shaderDataLevel = 3;

  // Surfaces. Brick and oak carry embedded textures; the others are plain colours.
  const struct {
    const char* name;
    Vec3 color;
    int32_t texture;
  } shaders[kShaderCount] = {
      {"Brick Red", {0.62, 0.27, 0.20}, 0},
      {"Wood \xE2\x80\x93 Oak", {0.66, 0.46, 0.27}, 1},  // UTF-8 en dash
      {"Plaster White", {0.92, 0.92, 0.90}, -1},
      {"Concrete", {0.60, 0.60, 0.58}, -1},
      {"Roof Tiles", {0.45, 0.20, 0.15}, -1},
      {"Glass", {0.70, 0.85, 0.90}, -1},
      {"Metal Dark", {0.20, 0.20, 0.22}, -1},
      {"Lamp Shade", {1.00, 0.95, 0.80}, -1},
  };
  // A shader is kind 1 when it has a texture. Its textureIndex points into d.textures, where brick
  // is pushed first as index 0 and wood second as index 1.
  for (const auto& s : shaders) {
    ShaderRecord& r = d.shaders.emplace_back();
    r.name = s.name;
    r.textureIndex = s.texture;
    r.kind = s.texture >= 0 ? 1 : 0;
    r.color = s.color;
  }

  TextureRecord& brick = d.textures.emplace_back();
  brick.name = "brick";
  brick.path = "brick.png";
  brick.data = brickTexturePng();
  TextureRecord& wood = d.textures.emplace_back();
  wood.name = "wood";
  wood.path = "wood.png";
  wood.data = woodTexturePng();

  // One internal record per shader; only brick, oak and glass are filled in.
  d.shaderInternals.resize(kShaderCount);
  {
    ShaderInternalRecord& r = d.shaderInternals[kBrick];
    r.present = true;
    r.textureName = "brick.png";
    r.textureWidth = 100;
    r.textureHeight = 50;
    r.flagA = true;  // bump from the same image
    r.hasExtras = true;
    r.extras = {0, 0, 0.1, 0.2, 0.2, 0.2, 0, 1, 0.3, 0.2, 0, 0, 0};
  }
  {
    ShaderInternalRecord& r = d.shaderInternals[kOak];
    r.present = true;
    r.textureName = "wood.png";
    r.angle = 90;
    r.textureWidth = 80;
    r.textureHeight = 80;
    r.flagC = true;
  }
  {
    ShaderInternalRecord& r = d.shaderInternals[kGlass];
    r.hasExtras = true;  // without a texture: present stays false
    r.extras = {0.8, 0, 0.9, 0.9, 0.95, 1.0, 1, 1, 0.9, 0.1, 0.1, 0.1, 0.1};
  }

  // Detailed surface parameters, one set per surface.
  d.shaderC4D.resize(kShaderCount);
  // Every shader gets the version, its colour and the three separate components. Brick, oak, glass
  // and plaster then get extra entries appended.
  for (int32_t i = 0; i < kShaderCount; ++i) {
    std::vector<ParameterEntry>& e = d.shaderC4D[size_t(i)].entries;
    e.push_back(realEntry("C4D_VER_MAIN", 1));
    e.push_back(realEntry("C4D_VER_SUB", 2));
    e.push_back(colorEntry("C4D_CHCOLOR_COLOR", d.shaders[size_t(i)].color));
    const char* components[] = {"C4D_CHCOL_R", "C4D_CHCOL_G", "C4D_CHCOL_B"};
    for (int c = 0; c < 3; ++c) e.push_back(realEntry(components[c], d.shaders[size_t(i)].color[size_t(c)]));
  }
  {
    std::vector<ParameterEntry>& e = d.shaderC4D[kBrick].entries;
    e.push_back(realEntry("C4D_CHSIZE_HORSIZE", 100));
    e.push_back(realEntry("C4D_CHSIZE_VERSIZE", 50));
    e.push_back(realEntry("C4D_CHSIZE_DEPSIZE", 0));
    e.push_back(realEntry("C4D_CHSIZE_ANGLE", 0));
    e.push_back(realEntry("C4D_CHSIZE_KEEPPROP", 1));
    e.push_back(realEntry("C4D_CHSIZE_RANDORIG", 0));
    e.push_back(stringEntry("C4D_SHIMAGE_FILE_1", "brick.png"));
    e.push_back(realEntry("C4D_CHCOL_TEXTURE", 1));
  }
  {
    std::vector<ParameterEntry>& e = d.shaderC4D[kOak].entries;
    e.push_back(stringEntry("C4D_SHIMAGE_FILE_1", "wood.png"));
    // A 1 × 2 table of strings.
    ParameterEntry names;
    names.name = "C4D_CHCOLOR_TEXTURE";
    names.valueType = 4;
    names.rows = 1;
    names.columns = 2;
    names.stringCells = {"Bitmap", "wood.png"};
    e.push_back(std::move(names));
    e.push_back(realEntry("C4D_CHCOL_TEXTURE", 1));
  }
  d.shaderC4D[kGlass].entries.push_back(realEntry("C4D_CHTRANS_BRIGHTNESS", 0.8));
  d.shaderC4D[kGlass].entries.push_back(realEntry("C4D_CHTRA_STATE", 1));
  d.shaderC4D[kGlass].entries.push_back(realEntry("C4D_CHTRA_BRIGHT", 0.8));
  d.shaderC4D[kPlaster].entries.push_back(realEntry("Plaster_Roughness", 0.4));  // not a parameter key

  d.classes = {{1, "Wall"}, {4, "Slab"}, {5, "Roof"}, {3, "Window"}, {2, "Door"}, {7, "Lamp"}};
  d.stories.push_back({0, "Ground Floor", {0, kStoryHeight}});
  d.stories.push_back({1, "First Floor", {kStoryHeight, kStoryHeight}});
  d.layers = {{"Walls"}, {"Slabs"}, {"Roof"}, {"Openings"}, {"Lighting"}};

  // Element order: ground slab, ground walls, first slab, first walls, roof, chimney, windows,
  // doors, lamp. The light below refers to the lamp by the index this order gives it.
  Builder b(d);
  // The slab lies 20 cm below zero so that its top is the ground floor at 0; the first slab's top
  // is at 300.
  b.addElement(element("Ground Slab", kSlabs, kSlabClass, kGround),
               boxMesh({0, -20, 0}, {1000, 0, 800}, kConcrete, {4, 1, 3}));
  addStoreyWalls(b, kGround, "GF");
  b.addElement(element("First Floor Slab", kSlabs, kSlabClass, kFirst),
               boxMesh({0, kStoryHeight - 20, 0}, {1000, kStoryHeight, 800}, kConcrete, {4, 1, 3}));
  addStoreyWalls(b, kFirst, "FF");
  b.addElement(element("Roof", kRoof, kRoofClass, kFirst), roofMesh());
  {
    LocalMesh chimney;
    // A hexagonal prism at (700, 700, 250) with radius 30 and height 200, standing up through the
    // roof slope.
    addPrism(chimney, {700, 700, 250}, 30, 200, 6, 2, kBrick, kConcrete);  // hexagonal caps
    b.addElement(element("Chimney", kRoof, kRoofClass, kFirst), chimney);
  }

  // Windows: one library part placed along the walls. Angle 0 faces south (the part's
  // depth along +z), 180 north, 90 east.
  const LocalMesh window = windowMesh();
  // baseSize order is width, depth, height, which matches the 120 × 12 × 150 window mesh.
  const Vec3 windowSize = {120, 12, 150};
  const char* kWindow = "Window 120x150";
  int n = 0;
  // Windows are numbered in the order they are added.
  auto windowName = [&n] { return "Window " + std::to_string(++n); };
  // South windows sit at z = 4, inside the 20 cm wall, with sills 90 cm above the floor.
  for (double x : {150.0, 730.0}) {
    b.addPlaced(
        placedElement(windowName(), kOpenings, kWindowClass, kGround, kWindow, {x, 90, 4}, 0, windowSize),
        window);
  }
  for (double x : {150.0, 440.0, 730.0}) {
    b.addPlaced(placedElement(windowName(), kOpenings, kWindowClass, kFirst, kWindow,
                              {x, kStoryHeight + 90, 4}, 0, windowSize),
                window);
  }
  // Each story gets two north windows at z = 796, turned 180 degrees.
  for (int story : {kGround, kFirst}) {
    const double y = story * kStoryHeight + 90;
    // Turned to the north; the mirrored one runs from its origin the other way.
    b.addPlaced(placedElement(windowName(), kOpenings, kWindowClass, story, kWindow, {250, y, 796}, 180,
                              windowSize, true),
                window);
    b.addPlaced(
        placedElement(windowName(), kOpenings, kWindowClass, story, kWindow, {770, y, 796}, 180, windowSize),
        window);
  }
  // With a widthScale of 1.5 the recorded size becomes 180 × 12 × 150, while baseSize stays 120
  // wide.
  b.addPlaced(placedElement(windowName(), kOpenings, kWindowClass, kFirst, kWindow,
                            {984, kStoryHeight + 90, 490}, 90, windowSize, false, 1.5),
              window);

  const LocalMesh door = doorMesh();
  const Vec3 doorSize = {90, 6, 210};
  const char* kDoor = "Door 90x210";
  // The 6 cm deep door at z = 7 occupies 7 to 13, the middle of the 20 cm south wall. The back and
  // side doors mirror this at z = 793 and x = 987.
  b.addPlaced(placedElement("Front Door", kOpenings, kDoorClass, kGround, kDoor, {455, 0, 7}, 0, doorSize),
              door);
  b.addPlaced(
      placedElement("Back Door", kOpenings, kDoorClass, kGround, kDoor, {455, 0, 793}, 180, doorSize, true),
      door);
  b.addPlaced(placedElement("Side Door", kOpenings, kDoorClass, kGround, kDoor, {987, 0, 445}, 90, doorSize),
              door);

  // The lamp's element index is kept for its light.
  const int32_t lamp = b.addPlaced(placedElement("Living Room Lamp", kLighting, kLampClass, kGround,
                                                 "Ceiling Lamp", {480, 250, 380}, 0, {40, 40, 30}),
                                   lampMesh());
  // The box is computed here because only element points count; lights and cameras come after it.
  b.finishSceneBox();

  // The lamp's light, then two free lights.
  {
    LightRecord& l = d.lights.emplace_back();
    // Ties this light to the lamp element.
    l.elementIndex = lamp;
    l.kind = 0;
    l.name = "Lamp Light";
    l.lightNumber = 0;
    l.color = {1.0, 0.9, 0.75};
    l.position = {500, 258, 400};
    l.target = {500, 0, 400};
    l.shadowType = 1;
    l.brightness = 0.8;
    l.falloffDistance = 500;
    l.falloffRadius = 20;
    l.parameters.entries = {realEntry("C4D_VER_MAIN", 1), colorEntry("C4D_GEN_COLOR", l.color),
                            realEntry("C4D_GEN_INTENSITY", 0.8)};
  }
  {
    LightRecord& l = d.lights.emplace_back();
    l.kind = 0;  // parallel
    l.name = "Sun";
    l.color = {1.0, 0.98, 0.92};
    l.position = {-2000, 3000, -1500};
    l.target = {500, 0, 400};
    l.shadowType = 2;
    l.brightness = 1.0;
  }
  {
    LightRecord& l = d.lights.emplace_back();
    l.kind = 1;
    l.name = "Garden Spot";
    l.lightNumber = 1;
    l.color = {0.9, 0.95, 1.0};
    l.position = {500, 400, -600};
    l.target = {500, 100, 0};
    l.shadowType = 1;
    l.brightness = 1.2;
    l.spotRadius = 50;
    l.innerAngle = 20;
    l.outerAngle = 35;
    l.falloffDistance = 1500;
    l.falloffRadius = 100;
    l.innerDistance = 0.25;
    l.parameters.entries = {stringEntry("C4D_GEN_TYPE", "Spot"), realEntry("C4D_GEN_INTENSITY", 1.2)};
  }

  // Cameras 1 and 2 join this set through cameraSetIndex 0; camera 0 keeps its default set index.
  d.cameraSets.push_back({"Views"});
  {
    CameraRecord& c = d.cameras.emplace_back();
    c.name = "ACCamera_0";  // the view that was active in the exporting application
    c.idText = "view-0";
    c.position = {-800, 320, -900};
    c.target = {500, 250, 400};
    c.fieldAngle = 60;
  }
  {
    CameraRecord& c = d.cameras.emplace_back();
    c.name = "Street View";
    c.idText = "view-1";
    c.position = {500, 160, -1500};
    c.target = {500, 300, 400};
    c.fieldAngle = 50;
    c.cameraSetIndex = 0;
  }
  {
    CameraRecord& c = d.cameras.emplace_back();
    c.name = "Garden View";
    c.cameraNumber = 2;
    c.idText = "view-2";
    c.position = {1600, 400, 1600};
    c.target = {500, 200, 400};
    c.fieldAngle = 75;
    c.roll = 5;
    c.cameraSetIndex = 0;
  }
  return d;
}

SceneDescription makeKindsScene() {
  // Copies the example scene and appends the nine kinds at x = 0, 120, …, 960, then the
  // photometric spot at x = 1080, all after the example's three lights.
  SceneDescription d = makeExampleScene();
  // A mapped light of every kind the mapping tables know, in a row along the garden; the
  // photometric one is a spot made photometric by its IES switch.
  const char* const kKinds[] = {"Omni",     "Spot",         "SquareSpot",         "Infinite", "Parallel",
                                "ParallelSpot", "SquareParallelSpot", "Area", "IES"};
  double x = 0.0;
  for (const char* kind : kKinds) {
    LightRecord& l = d.lights.emplace_back();
    l.kind = 1;
    l.name = std::string("Garden ") + kind;
    l.position = {x, 300, -300};
    l.target = {x, 0, 0};
    x += 120.0;
    l.parameters.entries = {realEntry("C4D_VER_MAIN", 1), stringEntry("C4D_GEN_TYPE", kind),
                            colorEntry("C4D_GEN_COLOR", {1.0, 0.95, 0.9}), realEntry("C4D_GEN_INTENSITY", 0.6)};
  }
  LightRecord& ies = d.lights.emplace_back();
  ies.kind = 1;
  ies.name = "Garden Photometric";
  ies.position = {x, 300, -300};
  ies.target = {x, 0, 0};
  ies.parameters.entries = {realEntry("C4D_VER_MAIN", 1), stringEntry("C4D_GEN_TYPE", "Spot"),
                            realEntry("C4D_PHO_USEIES", 1.0)};
  return d;
}

}  // namespace talvo::scenegen
