// Polygon objects made by the builders run directly on a read scene: geometry, UVW tags
// and their texture angle, and the reuse rules of update runs; then the polygon builder
// called directly on hand-filled polygon lists, as the hierarchy builder calls it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "host/app.h"
#include "host/material.h"
#include "host/resource.h"
#include "host/scene.h"
#include "loader_fixture.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_hierarchy.h"
#include "talvo_import_c4d_lights.h"
#include "talvo_import_c4d_materials.h"
#include "talvo_import_c4d_objects.h"
#include "talvo_import_c4d_polygons.h"
#include "talvo_import_c4d_tables.h"
#include "talvo_import_c4d_tag_nosort.h"
#include "talvo_import_c4d_tag_noupdate.h"
#include "talvo_import_c4d_tag_null.h"
#include "talvo_import_c4d_tag_talvo.h"

namespace {

using namespace talvo_test;

// One element "Wall" of two Brick triangles sharing an edge, a Brick quadrangle and a
// two-corner record; the texture of Brick is turned by `angle` degrees in the file.
ts::SceneDescription wallScene(double angle = 0) {
  // Points 0 to 3 form the unit square at the origin, and points 4 to 7 a square from x 5 to 6.
  // The two triangles share corners 0 and 2.
  ts::SceneDescription d;
  d.shaders = {{.name = "Brick"}};
  ts::ShaderInternalRecord internal;
  internal.present = true;
  internal.angle = angle;
  d.shaderInternals = {internal};
  // One entry per shader, like shaderInternals.
  d.shaderC4D.resize(1);
  d.stories = {{0, "Ground", {0, 300}}};
  d.classes = {{1, "Wall"}};
  d.layers = {{"Walls"}};
  d.elements = {{.name = "Wall"}};
  d.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}};
  // Keeps polygons and UVW records index for index, each polygon with its own UV record.
  auto add = [&](std::vector<int32_t> corners, std::vector<ts::Vec2> uv) {
    d.polygons.push_back({.shaderIndex = 0, .elementIndex = 0, .pointIndices = corners});
    d.uvws.push_back({.uv = uv});
  };
  add({0, 1, 2}, {{0, 0}, {1, 0}, {1, 1}});
  add({0, 2, 3}, {{0, 0}, {1, 1}, {0, 1}});
  add({4, 5, 6, 7}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  add({4, 5}, {{0, 0}, {1, 0}});
  return d;
}

// A read scene and the builders of a run, with the options the controller would set for
// the main pass of a flat import (no grouping, one object per shader).
class Polygons : public ::testing::Test {
 protected:
  void SetUp() override {
    // The plugin and documents folders are placed inside the test's temporary folder.
    host::app::setPluginFolder(temp_.file("plugin"));
    host::app::setDocumentsFolder(temp_.file("documents"));
    ASSERT_TRUE(host::initResource(TALVO_SOURCE_RES_DIR));
    ASSERT_TRUE(talvo::registerTalvoTag() && talvo::registerNewNullTag() && talvo::registerNoSortTag() &&
                talvo::registerNoUpdateTag());
    document_ = host::BaseDocument::alloc();
    // TearDown never frees document_ itself. It calls resetDocuments once the builders are gone.
    host::insertBaseDocument(document_);
    root_ = host::BaseObject::alloc(host::kObjectNull);
    root_->setName("House");
    // The marker tag makes root_ the import root, where lock walks stop. It is also the
    // updateTarget of every run.
    root_->makeTag(talvo::kTagTalvo);
    document_->insertObject(root_, nullptr, nullptr);
  }
  void TearDown() override {
    // The builders go in the reverse order of their dependencies. The hierarchy holds materials,
    // tables and lights, and lights hold materials. run_ goes last because every builder refers to
    // its loader.
    hierarchy_.reset();
    lights_.reset();
    tables_.reset();
    materials_.reset();
    run_.reset();
    host::app::resetDocuments();
    host::app::resetPlugins();
    host::app::reset();
  }

  // Writes the description to a file, reads it back through LoaderRun, and sets the options that
  // every test starts from. Tests change options() only after this call and before they build.
  void load(const ts::SceneDescription& scene) {
    const std::string path = temp_.file("House.TALVO");
    ASSERT_TRUE(ts::writeSceneFile(scene, path));
    run_ = std::make_unique<LoaderRun>(path);
    talvo::ImportOptions& o = run_->options;
    talvo::resetToDefaults(o);
    o.sceneFilePath = host::Filename(path);
    o.targetDocument = document_;
    o.updateTarget = root_;
    // Both splits are off, so polygons are grouped only by shader. The separator shows up in the
    // light names the builder prints.
    o.splitByMaterial = 0;
    o.splitByLayer = 0;
    o.materialSplitMode = 1;
    o.separatorText = " :: ";
    o.normalsCommand = 0;
    ASSERT_EQ(run_->run(), talvo::kStatusOk);
  }

  int32_t build() {
    makeBuilders();
    return runBuild();
  }
  // Derives the flags the controller would. No materials means the no-materials flag is on and
  // assignment is off, and the shader split counts as done exactly when splitting by material.
  void makeBuilders() {
    talvo::ImportOptions& o = run_->options;
    o.noMaterialsFlag = o.createMaterials ? 0 : 1;
    if (!o.createMaterials) o.assignMaterials = 0;
    o.shaderSplitDone = o.splitByMaterial;
    materials_ = std::make_unique<talvo::MaterialBuilder>(*run_->loader, o);
    tables_ = std::make_unique<talvo::IndexTables>(*run_->loader, o);
    lights_ = std::make_unique<talvo::LightBuilder>(*run_->loader, o, *materials_);
    // Lights take the material builder, and the hierarchy takes all three, so they are made in
    // this order.
    hierarchy_ = std::make_unique<talvo::HierarchyBuilder>(*run_->loader, o, *materials_, *tables_, *lights_);
  }
  // The tables need prepared materials, and buildObjects needs both polygon tables. The first
  // failing status is returned as it is. Clearing the console just before buildObjects leaves only
  // the hierarchy's lines for printed().
  int32_t runBuild() {
    if (int32_t rc = materials_->prepareMaterials(); rc != talvo::kStatusOk) return rc;
    if (int32_t rc = tables_->buildElementPolygons(); rc != talvo::kStatusOk) return rc;
    if (int32_t rc = tables_->buildShaderPolygons(); rc != talvo::kStatusOk) return rc;
    run_->console.clear();
    return hierarchy_->buildObjects();
  }

  talvo::ImportOptions& options() { return run_->options; }
  // Compares whole console lines exactly.
  bool printed(const std::string& line) const {
    return std::find(run_->console.begin(), run_->console.end(), line) != run_->console.end();
  }
  // Only direct children of root_, in child order.
  std::vector<std::string> childNames() const {
    std::vector<std::string> names;
    for (host::BaseObject* o = root_->getDown(); o; o = o->getNext()) names.push_back(o->getName());
    return names;
  }

  TempFolder temp_;
  host::BaseDocument* document_ = nullptr;
  host::BaseObject* root_ = nullptr;
  std::unique_ptr<LoaderRun> run_;
  std::unique_ptr<talvo::MaterialBuilder> materials_;
  std::unique_ptr<talvo::IndexTables> tables_;
  std::unique_ptr<talvo::LightBuilder> lights_;
  std::unique_ptr<talvo::HierarchyBuilder> hierarchy_;
};

TEST_F(Polygons, GeometryOfTrianglesAndQuadrangles) {
  load(wallScene());
  ASSERT_EQ(build(), talvo::kStatusOk);
  // With no grouping, the single shader's object is root_'s first child.
  auto* brick = host::toPolygonObject(root_->getDown());
  ASSERT_NE(brick, nullptr);
  EXPECT_EQ(brick->getName(), "Brick");
  // Every corner its own point (6 + 4), then the exact merge: the shared edge joins.
  EXPECT_TRUE(printed("Polygon datas:  10 | 3"));
  EXPECT_TRUE(printed("Material name:  Brick"));
  EXPECT_TRUE(printed("Polygon Name:   Brick"));
  // 8 is 4 points from the two triangles (scene points 0, 1, 2, 3) plus 4 from the quadrangle.
  EXPECT_EQ(brick->getPointCount(), 8);
  ASSERT_EQ(brick->getPolygonCount(), 3);  // the two-corner record gives nothing
  const host::CPolygon* p = brick->getPolygonR();
  EXPECT_TRUE(p[0].isTriangle() && p[1].isTriangle());
  EXPECT_FALSE(p[2].isTriangle());
  const host::BaseTag* uvw = brick->getTag(host::kTagUvw);
  ASSERT_NE(uvw, nullptr);
  // One UVW entry per built polygon. Entry 0's d is the zero fourth of a triangle, and entry 2's b
  // is the quadrangle's second UV, (1, 0).
  ASSERT_EQ(uvw->uvws().size(), 3u);
  EXPECT_EQ(uvw->uvws()[0].d, (host::Vector{}));
  EXPECT_EQ(uvw->uvws()[2].b, (host::Vector{1, 0, 0}));
  // New objects carry the new-null tag, phong and the shader's texture tag.
  EXPECT_NE(brick->getTag(talvo::kTagNewNull), nullptr);
  EXPECT_NE(brick->getTag(host::kTagPhong), nullptr);
  EXPECT_NE(brick->getTag(host::kTagTexture), nullptr);
}

TEST_F(Polygons, TheTextureAngleTurnsTheCoordinates) {
  load(wallScene(-90));
  const double angle = run_->loader->shaderInternals[0].angle;
  // The file's -90 degrees is read as +pi/2 radians.
  ASSERT_NEAR(angle, std::numbers::pi / 2, 1e-6);  // the reader turns the file's sign
  ASSERT_EQ(build(), talvo::kStatusOk);
  const host::BaseTag* uvw = root_->getDown()->getTag(host::kTagUvw);
  // Turned by 90 degrees, (1, 0) becomes (0, 1), which is what the two checks below expect.
  const host::Vector b = uvw->uvws()[2].b;  // (1, 0) in the file
  EXPECT_NEAR(b.x, 0, 1e-6);
  EXPECT_NEAR(b.y, 1, 1e-6);
}

TEST_F(Polygons, WithoutUvwNoTagAndWithoutMaterialsTheHostsName) {
  load(wallScene());
  // makeBuilders also clears assignMaterials and sets noMaterialsFlag here, so neither a texture
  // tag nor a material line may appear.
  options().createUVW = 0;
  options().createMaterials = 0;
  ASSERT_EQ(build(), talvo::kStatusOk);
  const host::BaseObject* o = root_->getDown();
  EXPECT_EQ(o->getName(), "Polygon");
  EXPECT_EQ(o->getTag(host::kTagUvw), nullptr);
  EXPECT_EQ(o->getTag(host::kTagTexture), nullptr);
  EXPECT_FALSE(printed("Material name:  Brick"));
}

TEST_F(Polygons, CenterAtOriginMovesThePoints) {
  load(wallScene());
  options().centerAtOrigin = 1;
  ASSERT_EQ(build(), talvo::kStatusOk);
  const auto* brick = host::toPolygonObject(root_->getDown());
  const double* c = run_->loader->center;
  // Scene point 0 is the origin, so after centering it must sit at minus the loader's center.
  EXPECT_EQ(brick->getPointR()[0], (host::Vector{0 - c[0], 0 - c[1], 0 - c[2]}));
}

// Both pre-existing objects are named like the shader. Whichever order they sit in, only the one
// without points may be refilled, and no third object may be made.
TEST_F(Polygons, UpdateRunsRefillOnlyEmptiedObjectsOutsideLockedSubtrees) {
  load(wallScene());
  options().importMode = talvo::kImportUpdate;
  // An emptied object of the earlier import, and one of the same name that still has points.
  auto* emptied = host::toPolygonObject(host::BaseObject::alloc(host::kObjectPolygon));
  emptied->setName("Brick");
  document_->insertObject(emptied, root_, nullptr);
  auto* full = host::toPolygonObject(host::BaseObject::alloc(host::kObjectPolygon));
  full->setName("Brick");
  ASSERT_TRUE(full->resizeObject(3, 1));
  document_->insertObject(full, root_, nullptr);
  ASSERT_EQ(build(), talvo::kStatusOk);
  EXPECT_EQ(childNames(), (std::vector<std::string>{"Brick", "Brick"}));
  EXPECT_EQ(emptied->getPolygonCount(), 3);
  EXPECT_EQ(full->getPolygonCount(), 1);
  EXPECT_EQ(emptied->getTag(talvo::kTagNewNull), nullptr);  // reused as it was

  // An emptied object with the no-update tag stays empty; nothing is made beside it.
  emptied->resizeObject(0, 0);
  emptied->makeTag(talvo::kTagNoUpdate);
  // makeBuilders replaces materials_, tables_ and lights_. The old hierarchy builder refers to
  // them, so it is released first.
  hierarchy_.reset();
  ASSERT_EQ(build(), talvo::kStatusOk);
  EXPECT_EQ(emptied->getPolygonCount(), 0);
  // Still only the two earlier objects: the locked, emptied one is neither refilled nor given a
  // new sibling.
  EXPECT_EQ(childNames().size(), 2u);
}

TEST_F(Polygons, AnUpdateKeepsTheSubtreeOfANoUpdateTag) {
  ts::SceneDescription scene = wallScene();
  load(scene);
  options().importMode = talvo::kImportUpdate;
  // With the split by material, the import's first level holds shader nulls. The locked Brick null
  // must get no children, and no second Brick may be made.
  options().splitByMaterial = 1;
  // The shader null of the earlier import, locked by the user.
  host::BaseObject* locked = host::BaseObject::alloc(host::kObjectNull);
  locked->setName("Brick");
  locked->makeTag(talvo::kTagNoUpdate);
  document_->insertObject(locked, root_, nullptr);
  ASSERT_EQ(build(), talvo::kStatusOk);
  EXPECT_EQ(locked->getDown(), nullptr);
  EXPECT_EQ(childNames(), std::vector<std::string>{"Brick"});
}

TEST_F(Polygons, ACancelEndsTheBuild) {
  load(wallScene());
  // The held key and the queued answer drive the build's cancel check, and the build must return
  // kStatusCancelled.
  host::app::holdKey(61723, 1000);
  host::app::queueAnswers({6});
  EXPECT_EQ(build(), talvo::kStatusCancelled);
}

TEST_F(Polygons, EveryAllocationFailureEndsWithAStatusAndNoLeak) {
  load(wallScene());
  // Takes away what a build inserted.
  auto clearRoot = [&] {
    while (host::BaseObject* c = root_->getDown()) host::BaseObject::free(c);
    // Each material is taken out of the document before it is freed.
    while (!document_->materials().empty()) {
      host::BaseMaterial* m = document_->materials().front();
      m->remove();
      host::BaseMaterial::free(m);
    }
  };
  // Fails the n-th allocation of runBuild for n = 1, 2, and so on. `reached` tells whether the run
  // made at least n allocations, so that the failure really happened. The first run that ends
  // below n has passed every allocation, must succeed, and ends the loop.
  for (int64_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    hierarchy_.reset();
    clearRoot();
    // The baseline is taken with nothing in the document and no builders alive, so the builders
    // made below must also be gone before the final comparison.
    const int64_t before = host::app::liveAllocations();
    // The builders are made first: the light builder's mapping tables carry on without a
    // status when memory is short.
    makeBuilders();
    const int64_t count = host::app::allocationCount();
    // Failures are counted from this point. failAllocationAt(0) below turns the failure off again
    // before anything is checked or freed.
    host::app::failAllocationAt(n);
    const int32_t rc = runBuild();
    const bool reached = host::app::allocationCount() - count >= n;
    host::app::failAllocationAt(0);
    if (!reached) {
      EXPECT_EQ(rc, talvo::kStatusOk);
      break;
    }
    EXPECT_NE(rc, talvo::kStatusOk);
    // What was inserted stays in the document; nothing else is left.
    hierarchy_.reset();
    lights_.reset();
    tables_.reset();
    materials_.reset();
    clearRoot();
    EXPECT_EQ(host::app::liveAllocations(), before);
  }
}

// ---------------------------------------------------------------------------------------
// The polygon builder alone.

// Element "Wall", moved, turned by 30 degrees and scaled, holds: 0, 1 two Brick triangles
// sharing an edge; 2 a Glass quadrangle. A light belongs to it.
ts::SceneDescription pairScene() {
  // Two shaders, so a shader-filtered list can leave polygons out. Points 0 to 3 are not coplanar,
  // and the element's turn and scale keep the placement checks from being trivial.
  ts::SceneDescription d;
  d.shaders = {{.name = "Brick"}, {.name = "Glass"}};
  ts::ShaderInternalRecord internal;
  internal.present = true;
  d.shaderInternals = {internal, internal};
  d.shaderC4D.resize(2);
  d.stories = {{0, "Ground", {0, 300}}};
  d.classes = {{1, "Wall"}};
  d.layers = {{"Walls"}};
  d.elements = {{.name = "Wall",
                 .placed = true,
                 .libraryName = "Window",
                 .position = {4, 2, 1},
                 .angle = 30,
                 .size = {2, 3, 4},
                 .baseSize = {1, 2, 0.5}}};
  d.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5}, {0, 1, 0}, {3, 0, 1}, {4, 0.5, 1}, {4, 1, 2}, {3, 1, 1.5}};
  auto add = [&](int32_t shader, std::vector<int32_t> corners, std::vector<ts::Vec2> uv) {
    d.polygons.push_back({.shaderIndex = shader, .elementIndex = 0, .pointIndices = corners});
    d.uvws.push_back({.uv = uv});
  };
  add(0, {0, 1, 2}, {{0, 0}, {1, 0}, {1, 1}});
  add(0, {0, 2, 3}, {{0, 0}, {1, 1}, {0, 1}});
  add(1, {4, 5, 6, 7}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  // Its elementIndex ties the light to element 0, which makes elements[0].hasLight true after
  // reading.
  ts::LightRecord lamp;
  lamp.elementIndex = 0;
  lamp.name = "Lamp";
  d.lights = {lamp};
  return d;
}

// `count` Brick triangles over the same three points.
ts::SceneDescription manyTrianglesScene(int32_t count) {
  // Keeps wallScene's shader and points and replaces only the polygons and their UV records.
  ts::SceneDescription d = wallScene();
  d.polygons.clear();
  d.uvws.clear();
  for (int32_t i = 0; i < count; ++i) {
    d.polygons.push_back({.shaderIndex = 0, .elementIndex = 0, .pointIndices = {0, 1, 2}});
    d.uvws.push_back({.uv = {{0, 0}, {1, 0}, {1, 1}}});
  }
  return d;
}

// The builders of a run around one PolygonBuilder, which the tests call with polygon
// lists filled by hand as the hierarchy builder fills them.
class PolygonObjects : public Polygons {
 protected:
  // The builder and tools refer to the tables, materials, lights and loader, so they go before the
  // base TearDown frees those.
  void TearDown() override {
    builder_.reset();
    tools_.reset();
    Polygons::TearDown();
  }

  // Fresh builders over the read scene with the options as they are now.
  void prepare() {
    // Builds no hierarchy builder and no polygon tables: buildList fills the polygon list itself.
    // Materials must be prepared before buildPolygonObject runs. Clearing the console leaves only
    // the builder's own lines.
    talvo::ImportOptions& o = options();
    materials_ = std::make_unique<talvo::MaterialBuilder>(*run_->loader, o);
    tables_ = std::make_unique<talvo::IndexTables>(*run_->loader, o);
    lights_ = std::make_unique<talvo::LightBuilder>(*run_->loader, o, *materials_);
    tools_ = std::make_unique<talvo::ObjectTools>(*run_->loader, o);
    builder_ =
        std::make_unique<talvo::PolygonBuilder>(*run_->loader, o, *tables_, *materials_, *tools_, *lights_);
    ASSERT_EQ(materials_->prepareMaterials(), talvo::kStatusOk);
    run_->console.clear();
  }
  // The reader stores no polygon of fewer than three corners; the builder skips one all
  // the same. Adds such a Brick record (with its UVs) after the read ones; its index.
  int32_t addTwoCornerRecord() {
    talvo::SceneLoader& scene = *run_->loader;
    talvo::PolygonRecord* p = scene.polygons.append();
    talvo::UvwRecord* u = scene.uvws.append();
    // Returns -1 if either append fails, so a caller's index check fails. Both tables grow
    // together to stay index for index.
    if (!p || !u) return -1;
    *p = talvo::PolygonRecord{0, 0, 2, {4, 5, 0, 0}};
    u->vertexCount = 2;
    // In pairScene this is index 3, after the three read polygons.
    return int32_t(scene.polygons.size()) - 1;
  }
  void freeBuilders() {
    builder_.reset();
    tools_.reset();
    lights_.reset();
    tables_.reset();
    materials_.reset();
  }

  // Lists the polygons and builds them, with the capacities the hierarchy builder gives.
  int32_t buildList(const std::vector<int32_t>& list, const std::string& name, int32_t shader,
                    host::BaseObject* parent = nullptr, int32_t element = -1, bool isBase = false,
                    const std::string& layer = {}) {
    struct Group {
      int32_t polygonCount;
    };
    // The list's capacity is the polygon count of a small local group, as the hierarchy builder
    // passes its group. The entries are then filled with appendReserved.
    if (int32_t rc = tables_->resetPolygonList(Group{int32_t(list.size())}); rc != talvo::kStatusOk)
      return rc;
    int32_t corners = 0;
    for (int32_t p : list) {
      tables_->polygonList.appendReserved() = p;
      // Counts at most four corners per polygon. For {0, 1} that is 3 + 3 = 6. A parent of nullptr
      // means root_, and element -1 means the object is tied to no element.
      corners += std::min(run_->loader->polygons[size_t(p)].vertexCount, 4);
    }
    return builder_->buildPolygonObject(name, layer, parent ? parent : root_, corners, int32_t(list.size()),
                                        shader, element, isBase);
  }

  void clearRoot() {
    while (host::BaseObject* c = root_->getDown()) host::BaseObject::free(c);
  }

  std::unique_ptr<talvo::ObjectTools> tools_;
  std::unique_ptr<talvo::PolygonBuilder> builder_;
};

TEST_F(PolygonObjects, TwoTrianglesSharingAnEdgeMergeIntoFourPoints) {
  load(pairScene());
  prepare();
  host::BaseObject* earlier = host::BaseObject::alloc(host::kObjectNull);
  document_->insertObject(earlier, root_, nullptr);
  // `earlier` already sits under root_, so the check below shows that the new object goes in as
  // the first child, in front of it.
  ASSERT_EQ(buildList({0, 1}, "Pair", 0), talvo::kStatusOk);
  // Every corner gets its own point (6); the console reports them before the merge.
  EXPECT_EQ(run_->console, (std::vector<std::string>{talvo::kSectionLine, "Material name:  Brick",
                                                     "Polygon Name:   Pair", "Polygon datas:  6 | 2"}));
  auto* pair = host::toPolygonObject(root_->getDown());  // the first child
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->getName(), "Pair");
  EXPECT_EQ(pair->getNext(), earlier);
  EXPECT_EQ(pair->getPointCount(), 4);
  ASSERT_EQ(pair->getPolygonCount(), 2);
  const host::BaseTag* uvw = pair->getTag(host::kTagUvw);
  ASSERT_NE(uvw, nullptr);
  ASSERT_EQ(uvw->uvws().size(), 2u);
  const talvo::SceneLoader& scene = *run_->loader;
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // Triangles repeat their third corner; after the merge each corner still sits on its
    // scene point, and the UVs are the record's with a zero fourth.
    const host::CPolygon& poly = pair->getPolygonR()[i];
    EXPECT_EQ(poly.c, poly.d);
    const int32_t corners[3] = {poly.a, poly.b, poly.c};
    for (int32_t k = 0; k < 3; ++k) {
      const talvo::PointRecord& p = scene.points[size_t(scene.polygons[size_t(i)].pointIndex[k])];
      EXPECT_EQ(pair->getPointR()[corners[k]], (host::Vector{p.x, p.y, p.z}));
    }
    const talvo::UvwRecord& r = scene.uvws[size_t(i)];
    const host::UVWStruct& u = uvw->uvws()[size_t(i)];
    EXPECT_EQ(u.a, r.uvw[0]);
    EXPECT_EQ(u.b, r.uvw[1]);
    EXPECT_EQ(u.c, r.uvw[2]);
    EXPECT_EQ(u.d, (host::Vector{}));
  }
  // Counted as main-pass polygons because instancePass is not set.
  EXPECT_EQ(builder_->mainPolygonsBuilt(), 2);
  EXPECT_EQ(builder_->instancePolygonsBuilt(), 0);
}

TEST_F(PolygonObjects, WhichListedPolygonsTheObjectTakes) {
  struct Case {
    const char* what;
    std::vector<int32_t> list;
    int32_t shader;
    bool noMaterials;
    bool shaderSplitDone;
    const char* datas;  // nullptr: no object and no console line
    int32_t polygons;
  };
  // Record 3 is the two-corner record. Building all of them prints 10 | 3: the 6 corners of the
  // triangles plus the 4 of the quadrangle. The 2 corners of the skipped record are not counted,
  // even though buildList's capacity included them.
  const Case kCases[] = {
      {"the shader's triangles", {0, 1, 2, 3}, 0, false, false, "Polygon datas:  6 | 2", 2},
      {"the other shader's quadrangle", {0, 1, 2, 3}, 1, false, false, "Polygon datas:  4 | 1", 1},
      {"without materials all of them", {0, 1, 2, 3}, -1, true, false, "Polygon datas:  10 | 3", 3},
      {"after the shader split all of them", {0, 1, 2, 3}, 0, false, true, "Polygon datas:  10 | 3", 3},
      {"none of the shader", {0, 1, 3}, 1, false, false, nullptr, 0},
      {"only a two-corner record", {3}, -1, true, false, nullptr, 0},
      {"an empty list", {}, 0, false, false, nullptr, 0},
  };
  load(pairScene());
  ASSERT_EQ(addTwoCornerRecord(), 3);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // These are set before prepare, so each case's fresh builders read them.
    options().noMaterialsFlag = c.noMaterials;
    options().shaderSplitDone = c.shaderSplitDone;
    prepare();
    ASSERT_EQ(buildList(c.list, "Part", c.shader), talvo::kStatusOk);
    if (!c.datas) {
      EXPECT_EQ(root_->getDown(), nullptr);
      EXPECT_EQ(run_->console, std::vector<std::string>{});
      continue;
    }
    EXPECT_TRUE(printed(c.datas));
    EXPECT_EQ(printed("Material name:  Brick") || printed("Material name:  Glass"), c.shader != -1);
    auto* part = host::toPolygonObject(root_->getDown());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->getPolygonCount(), c.polygons);
    EXPECT_EQ(part->getTag(host::kTagUvw)->uvws().size(), size_t(c.polygons));
    // Empties root_ so the next case finds no earlier object.
    clearRoot();
  }
}

TEST_F(PolygonObjects, AReusedObjectGetsItsUvwTagAnewAndNoOtherTags) {
  load(pairScene());
  options().importMode = talvo::kImportUpdate;
  for (const bool uvws : {true, false}) {
    SCOPED_TRACE(uvws);
    options().createUVW = uvws;
    prepare();
    auto* emptied = host::toPolygonObject(host::BaseObject::alloc(host::kObjectPolygon));
    emptied->setName("Pair");
    // The earlier object already has a UVW tag of five entries. It must be replaced, not joined by
    // a second tag, and removed when createUVW is off.
    emptied->makeTag(host::kTagUvw)->uvws().resize(5);
    document_->insertObject(emptied, root_, nullptr);
    ASSERT_EQ(buildList({0, 1}, "Pair", 0), talvo::kStatusOk);
    EXPECT_EQ(childNames(), std::vector<std::string>{"Pair"});
    EXPECT_EQ(emptied->getPolygonCount(), 2);
    EXPECT_EQ(emptied->getTag(host::kTagUvw, 1), nullptr);
    const host::BaseTag* uvw = emptied->getTag(host::kTagUvw);
    // With createUVW on, the single UVW tag has one entry per polygon (2). With it off, no UVW tag
    // is left, shown as -1.
    EXPECT_EQ(uvw ? int32_t(uvw->uvws().size()) : -1, uvws ? 2 : -1);
    // Phong, the texture tag and the new-null tag belong to objects this run makes.
    EXPECT_EQ(emptied->getTag(host::kTagPhong), nullptr);
    EXPECT_EQ(emptied->getTag(host::kTagTexture), nullptr);
    EXPECT_EQ(emptied->getTag(talvo::kTagNewNull), nullptr);
    clearRoot();
  }
}

TEST_F(PolygonObjects, UpdatesBuildOnlyOutsideLockedParents) {
  // The chain Top > Import (the marker tag) > Group > Parent; Parent receives the object.
  struct Case {
    const char* what;
    int32_t importMode;
    bool topLocked, groupLocked, groupMade, parentLocked, parentMade;
    bool built;
  };
  // In the expected outcomes, a lock stops the build only in update runs and only below the
  // import's root. A new-null tag on the locked group, or on the parent itself, lets the object be
  // built.
  const Case kCases[] = {
      {"nothing locked", talvo::kImportUpdate, false, false, false, false, false, true},
      {"a locked parent", talvo::kImportUpdate, false, false, false, true, false, false},
      {"a locked parent this run made", talvo::kImportUpdate, false, false, false, true, true, true},
      {"a locked group", talvo::kImportUpdate, false, true, false, false, false, false},
      {"a locked group this run made", talvo::kImportUpdate, false, true, true, false, false, true},
      {"a parent this run made under a locked group", talvo::kImportUpdate, false, true, false, false, true,
       true},
      {"a lock above the import's root", talvo::kImportUpdate, true, false, false, false, false, true},
      {"a locked parent outside update runs", talvo::kImportMerge, false, false, false, true, false, true},
  };
  load(pairScene());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    options().importMode = c.importMode;
    prepare();
    auto null = [&](const char* name, host::BaseObject* parent, bool locked, bool made) {
      host::BaseObject* o = host::BaseObject::alloc(host::kObjectNull);
      o->setName(name);
      if (locked) o->makeTag(talvo::kTagNoUpdate);
      if (made) o->makeTag(talvo::kTagNewNull);
      document_->insertObject(o, parent, nullptr);
      return o;
    };
    host::BaseObject* top = null("Top", nullptr, c.topLocked, false);
    null("Import", top, false, false)->makeTag(talvo::kTagTalvo);
    // top->getDown() is Import, the only child of Top, so Group sits below the marker.
    host::BaseObject* group = null("Group", top->getDown(), c.groupLocked, c.groupMade);
    host::BaseObject* parent = null("Parent", group, c.parentLocked, c.parentMade);
    ASSERT_EQ(buildList({0, 1}, "Pair", 0, parent), talvo::kStatusOk);
    const auto* pair = host::toPolygonObject(parent->getDown());
    EXPECT_EQ(pair != nullptr, c.built);
    if (pair) {
      EXPECT_EQ(pair->getPolygonCount(), 2);
    }
    // Removes the whole chain, with any built object, before the next case.
    top->remove();
    host::BaseObject::free(top);
  }
}

TEST_F(PolygonObjects, TheTextureTagNeedsAssignedMaterialsAndOneObjectPerShader) {
  struct Case {
    const char* what;
    int32_t createMaterials, assignMaterials, noMaterialsFlag, materialSplitMode;
    bool tagged;
  };
  // Only the first combination gets a texture tag: materials made and assigned, the flag off, and
  // material split mode 1. prepare derives no flags, so each case sets all four.
  const Case kCases[] = {
      {"materials made and assigned per object", 1, 1, 0, 1, true},
      {"no materials made", 0, 1, 0, 1, false},
      {"materials not assigned", 1, 0, 0, 1, false},
      {"the no-materials flag", 1, 1, 1, 1, false},
      {"materials on the nulls", 1, 1, 0, 0, false},
      {"material split mode 2", 1, 1, 0, 2, false},
  };
  load(pairScene());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    options().createMaterials = c.createMaterials;
    options().assignMaterials = c.assignMaterials;
    options().noMaterialsFlag = c.noMaterialsFlag;
    options().materialSplitMode = c.materialSplitMode;
    prepare();
    ASSERT_EQ(buildList({0, 1}, "Pair", 0), talvo::kStatusOk);
    ASSERT_NE(root_->getDown(), nullptr);
    EXPECT_EQ(root_->getDown()->getTag(host::kTagTexture) != nullptr, c.tagged);
    clearRoot();
  }
}

TEST_F(PolygonObjects, TheHostLayerNeedsALayerNameTheSplitAndAnObjectOfItsOwn) {
  struct Case {
    const char* what;
    const char* layer;
    int32_t splitByLayer;
    bool isBase;
    bool assigned;
  };
  // The layer is assigned only with a non-empty name, with the split by layer on, and to an object
  // that is not base geometry.
  const Case kCases[] = {
      {"split by layer", "Walls", 1, false, true},
      {"no layer name", "", 1, false, false},
      {"no split by layer", "Walls", 0, false, false},
      {"base geometry of instances", "Walls", 1, true, false},
  };
  load(pairScene());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    options().splitByLayer = c.splitByLayer;
    prepare();
    ASSERT_EQ(buildList({0, 1}, "Pair", 0, root_, -1, c.isBase, c.layer), talvo::kStatusOk);
    const host::LayerObject* layer = root_->getDown()->getLayerObject();
    EXPECT_EQ(layer ? layer->getName() : "(none)", c.assigned ? c.layer : "(none)");
    clearRoot();
  }
}

// Scene points → element frame → the placement that carries the geometry (the object's
// own or its holder's: scale, then heading about the vertical axis, then position) must
// give the scene points back.
TEST_F(PolygonObjects, TheInstancePassPlacementGivesTheScenePointsBack) {
  struct Case {
    const char* what;
    bool mirrored;
    bool isBase;
    int32_t noMaterialsFlag;  // on: the object carries the placement itself
    bool holderMirrors;       // the holder's placement applies the mirror
  };
  // Without the no-materials flag, the mesh keeps identity placement and the test places the
  // holder itself with placeFromElement. With the flag on, the mesh carries the placement. The
  // holder applies the mirror only for the base of a mirrored element.
  const Case kCases[] = {
      {"a member under its placed null", false, false, 0, false},
      {"a mirrored member under its placed null", true, false, 0, false},
      {"the base of a mirrored element under its instance", true, true, 0, true},
      {"a member placed itself", true, false, 1, false},
  };
  load(pairScene());
  const std::vector<int32_t> list = {0, 1, 2};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Set on the read element before prepare, so the new builders see it.
    run_->loader->elements[0].mirrored = c.mirrored;
    options().instancePass = 1;
    options().shaderSplitDone = 1;
    options().noMaterialsFlag = c.noMaterialsFlag;
    prepare();
    host::BaseObject* holder = host::BaseObject::alloc(host::kObjectNull);
    document_->insertObject(holder, root_, nullptr);
    ASSERT_EQ(buildList(list, "Window", 0, holder, 0, c.isBase), talvo::kStatusOk);
    auto* mesh = host::toPolygonObject(holder->getDown());
    ASSERT_NE(mesh, nullptr);
    host::BaseObject* placed = holder;
    if (c.noMaterialsFlag) {
      placed = mesh;
    } else {
      EXPECT_EQ(mesh->getRelPos(), (host::Vector{}));
      EXPECT_EQ(mesh->getRelRot(), (host::Vector{}));
      EXPECT_EQ(mesh->getRelScale(), (host::Vector{1, 1, 1}));
      tools_->placeFromElement(holder, 0, c.holderMirrors);
    }
    const host::Vector o = placed->getRelPos(), s = placed->getRelScale();
    const double h = placed->getRelRot().x;
    // The element is turned by 30 degrees, so the heading cannot be zero.
    EXPECT_NE(h, 0.0);
    const talvo::SceneLoader& scene = *run_->loader;
    ASSERT_EQ(mesh->getPolygonCount(), int32_t(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
      const host::CPolygon& poly = mesh->getPolygonR()[i];
      const int32_t corners[4] = {poly.a, poly.b, poly.c, poly.d};
      // Only the record's own corners are checked. A triangle's fourth index repeats its third.
      for (int32_t k = 0; k < scene.polygons[size_t(list[i])].vertexCount; ++k) {
        SCOPED_TRACE(testing::Message() << "polygon " << i << " corner " << k);
        const host::Vector p = mesh->getPointR()[corners[k]];
        const double x = p.x * s.x, y = p.y * s.y, z = p.z * s.z;
        // Undoes the placement: scale each axis, turn by heading h about the vertical y axis, then
        // add the position.
        const host::Vector back{o.x + x * std::cos(h) + z * std::sin(h), o.y + y,
                                o.z - x * std::sin(h) + z * std::cos(h)};
        const talvo::PointRecord& want = scene.points[size_t(scene.polygons[size_t(list[i])].pointIndex[k])];
        EXPECT_NEAR(back.x, want.x, 1e-9);
        EXPECT_NEAR(back.y, want.y, 1e-9);
        EXPECT_NEAR(back.z, want.z, 1e-9);
      }
    }
    // instancePass routes all three polygons to the instance counter.
    EXPECT_EQ(builder_->instancePolygonsBuilt(), int64_t(list.size()));
    EXPECT_EQ(builder_->mainPolygonsBuilt(), 0);
    clearRoot();
  }
}

TEST_F(PolygonObjects, AnElementsLightsGetANullWhenItHasNoGeometry) {
  load(pairScene());
  ASSERT_TRUE(run_->loader->elements[0].hasLight);
  for (const bool isBase : {false, true}) {
    SCOPED_TRACE(isBase);
    options().instancePass = 1;
    options().noMaterialsFlag = 1;
    prepare();
    // An empty list for element 0, which has a light. The builder must make a null named after the
    // list and hang the element's light under it.
    ASSERT_EQ(buildList({}, "Window", -1, root_, 0, isBase), talvo::kStatusOk);
    const host::BaseObject* holder = root_->getDown();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getType(), host::kObjectNull);
    EXPECT_EQ(holder->getName(), "Window");
    EXPECT_EQ(holder->getNext(), nullptr);
    // The null of base geometry stays where its instances place it.
    EXPECT_EQ(holder->getRelRot().x != 0.0, !isBase);
    // It carries the element's light.
    ASSERT_NE(holder->getDown(), nullptr);
    EXPECT_EQ(holder->getDown()->getType(), host::kObjectLight);
    // The light's name joins the object name and "Light" with the separator set in load().
    EXPECT_EQ(run_->console, (std::vector<std::string>{talvo::kSectionLine,
                                                       std::string("Create Light: Window :: Light  Isbase: ") +
                                                           (isBase ? "1" : "0") + "  Element index 0"}));
    run_->console.clear();
    clearRoot();
  }
}

TEST_F(PolygonObjects, ProgressAndTheCancelCheckComeEvery200ListedPolygons) {
  load(manyTrianglesScene(401));
  std::vector<int32_t> list(401);
  for (int32_t i = 0; i < 401; ++i) list[size_t(i)] = i;
  std::vector<int32_t> percents;
  host::app::setStatusObserver([&](const host::app::StatusBar& bar) { percents.push_back(bar.percent); });
  // Escape held throughout, every question answered No: one question per checkpoint, at
  // list positions 0, 200 and 400 and after the walk.
  prepare();
  // Escape is held throughout and every question gets the default answer, so the four boxes of the
  // existing note are expected.
  host::app::holdKey(61723, 1000);
  ASSERT_EQ(buildList(list, "Many", 0), talvo::kStatusOk);
  EXPECT_EQ(host::app::shownBoxes().size(), 4u);
  // Only repeated percents that come one after another are dropped.
  percents.erase(std::unique(percents.begin(), percents.end()), percents.end());
  // 200 of 401 gives 49.9 percent and 400 of 401 gives 99.75 percent, and both are expected
  // rounded, to 50 and 100.
  EXPECT_EQ(percents, (std::vector<int32_t>{0, 50, 100}));  // of the 401 polygons stored
  EXPECT_EQ(builder_->mainPolygonsBuilt(), 401);

  // Yes at the third checkpoint: nothing is inserted.
  clearRoot();
  host::app::clearShownBoxes();
  // The third checkpoint ends the build. Even though 400 polygons were already walked, no object
  // may be left under root_.
  host::app::queueAnswers({7, 7, 6});
  EXPECT_EQ(buildList(list, "Many", 0), talvo::kStatusCancelled);
  EXPECT_EQ(host::app::shownBoxes().size(), 3u);
  EXPECT_EQ(root_->getDown(), nullptr);
  host::app::setStatusObserver(nullptr);
}

TEST_F(PolygonObjects, EveryAllocationFailureEndsWithAStatusAndNoLeak) {
  load(pairScene());
  // With the split by layer on and a layer name given, the layer's allocations are also among
  // those that fail.
  options().splitByLayer = 1;
  for (int64_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    // A document of its own for each run, freed with all the run put into it.
    const int64_t before = host::app::liveAllocations();
    host::BaseDocument* document = host::BaseDocument::alloc();
    host::BaseObject* root = host::BaseObject::alloc(host::kObjectNull);
    document->insertObject(root, nullptr, nullptr);
    options().targetDocument = document;
    options().updateTarget = root;
    prepare();
    const int64_t count = host::app::allocationCount();
    host::app::failAllocationAt(n);
    const int32_t rc = buildList({0, 1}, "Pair", 0, root, -1, false, "Walls");
    const bool reached = host::app::allocationCount() - count >= n;
    host::app::failAllocationAt(0);
    if (reached) {
      EXPECT_NE(rc, talvo::kStatusOk);
    } else {
      EXPECT_EQ(rc, talvo::kStatusOk);
      EXPECT_NE(root->getDown(), nullptr);
    }
    freeBuilders();
    host::BaseDocument::free(document);
    EXPECT_EQ(host::app::liveAllocations(), before);
    if (!reached) break;
  }
  // Points the options back at the fixture's document and root, since the loop's own document has
  // been freed.
  options().targetDocument = document_;
  options().updateTarget = root_;
}

}  // namespace
