/*
 * Tests the host scene API through its public calls: object and tag creation, hierarchy editing,
 * polygon geometry and its per-polygon tags, placement matrices, the document list, links, layers,
 * plugin registration with queued events, and world preferences on disk. Each test builds its own
 * documents and objects. The fixture clears the host's global registries after every test, so
 * registrations and inserted documents do not carry over from one test to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "host/app.h"
#include "host/modeling.h"
#include "host/plugins.h"
#include "host/prefs.h"
#include "host/scene.h"

namespace {

using namespace host;

class HostScene : public ::testing::Test {
 protected:
  // Resets plugins first, then documents, then the rest of the app state, because plugin ids,
  // inserted documents and app settings all live in process-wide state.
  void TearDown() override {
    app::resetPlugins();
    app::resetDocuments();
    app::reset();
  }
};

// Follows getDown to the first child, then getNext along the sibling chain, so the result is in
// list order.
std::vector<std::string> childNames(const BaseObject* parent) {
  std::vector<std::string> names;
  for (BaseObject* c = parent->getDown(); c; c = c->getNext()) names.push_back(c->getName());
  return names;
}

TEST_F(HostScene, NewObjectsHaveTheDefaultNameOfTheirType) {
  const std::pair<int32_t, const char*> cases[] = {{kObjectPolygon, "Polygon"}, {kObjectLight, "Light"},
                                                   {kObjectCamera, "Camera"},   {kObjectInstance, "Instance"},
                                                   {kObjectNull, "Null"}};
  for (const auto& [type, name] : cases) {
    BaseObject* o = BaseObject::alloc(type);
    ASSERT_NE(o, nullptr) << type;
    EXPECT_EQ(o->getType(), type);
    EXPECT_EQ(o->getName(), name);
    BaseObject::free(o);
    // free takes the pointer by reference and sets the caller's variable to null.
    EXPECT_EQ(o, nullptr);
  }
  // An unknown type id gives null rather than a generic object.
  EXPECT_EQ(BaseObject::alloc(1234), nullptr);
}

TEST_F(HostScene, HierarchyInsertionsKeepSiblingListsConsistent) {
  BaseDocument* doc = BaseDocument::alloc();
  insertBaseDocument(doc);
  BaseObject* root = BaseObject::alloc(kObjectNull);
  root->setName("root");
  doc->insertObject(root, nullptr, nullptr);
  auto make = [&](const char* name) {
    BaseObject* o = BaseObject::alloc(kObjectNull);
    o->setName(name);
    return o;
  };
  BaseObject* b = make("b");
  // Under an empty parent, insertUnder and insertUnderLast give the same result. The later calls
  // show the difference: insertUnder puts a at the front, insertUnderLast puts d at the end, and
  // insertAfter puts c between b and d.
  b->insertUnder(root);
  BaseObject* a = make("a");
  a->insertUnder(root);  // first child
  BaseObject* d = make("d");
  d->insertUnderLast(root);
  BaseObject* c = make("c");
  c->insertAfter(b);
  EXPECT_EQ(childNames(root), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(root->getDownLast(), d);
  EXPECT_EQ(c->getPred(), b);
  EXPECT_EQ(c->getDocument(), doc);

  d->insertBefore(a);  // moves within the list
  EXPECT_EQ(childNames(root), (std::vector<std::string>{"d", "a", "b", "c"}));
  EXPECT_EQ(root->getDownLast(), c);
  b->insertUnder(c);  // re-parenting takes it out first
  EXPECT_EQ(childNames(root), (std::vector<std::string>{"d", "a", "c"}));
  EXPECT_EQ(b->getUp(), c);
  // remove detaches the whole subtree, so b, which is still under c, also loses its document.
  // Freeing c is then the caller's job.
  c->remove();  // the caller owns the subtree now
  EXPECT_EQ(childNames(root), (std::vector<std::string>{"d", "a"}));
  EXPECT_EQ(c->getDocument(), nullptr);
  EXPECT_EQ(b->getDocument(), nullptr);
  BaseObject::free(c);

  // Top level, with the name check.
  BaseObject* second = make("root");
  // With the final flag set, a name clash at insertion gets a numeric suffix. With no parent and
  // no predecessor, the object goes first at top level.
  doc->insertObject(second, nullptr, nullptr, true);
  EXPECT_EQ(second->getName(), "root.1");
  EXPECT_EQ(doc->getFirstObject(), second);
  EXPECT_EQ(second->getNext(), root);
  // Counts every object at every level: second and root at top level, plus d and a under root,
  // which makes 4.
  EXPECT_EQ(doc->allObjects().size(), 4u);
  EXPECT_EQ(doc->findObject(a->getId()), a);
}

TEST_F(HostScene, PolygonObjectsHoldTheirGeometryInTags) {
  BaseObject* o = BaseObject::alloc(kObjectPolygon);
  PolygonObject* p = toPolygonObject(o);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->getTag(kTagPoint), nullptr);
  ASSERT_NE(p->getTag(kTagPolygon), nullptr);
  ASSERT_TRUE(p->resizeObject(4, 2));
  p->getPointW()[3] = {1, 2, 3};
  // Repeating the last index (3, 3) marks the polygon as a triangle.
  p->getPolygonW()[1] = {0, 2, 3, 3};
  EXPECT_EQ(p->getPointCount(), 4);
  EXPECT_TRUE(p->getPolygonR()[1].isTriangle());
  BaseTag* uvw = p->makeTag(kTagUvw);
  ASSERT_NE(uvw, nullptr);
  EXPECT_EQ(p->getLastTag(), uvw);  // appended after the last tag
  EXPECT_EQ(uvw->getObject(), o);
  p->killTag(kTagUvw);
  EXPECT_EQ(p->getTag(kTagUvw), nullptr);
  // A clone gets a fresh id but copies the point data held in the tags.
  BaseObject* copy = o->clone();
  EXPECT_NE(copy->getId(), o->getId());
  EXPECT_EQ(toPolygonObject(copy)->getPointR()[3], (Vector{1, 2, 3}));
  BaseObject::free(copy);
  BaseObject::free(o);
  EXPECT_EQ(BaseTag::alloc(999999), nullptr);  // neither built in nor registered
}

TEST_F(HostScene, AllocationFailuresGiveNothing) {
  for (int64_t n = 1; n <= 3; ++n) {
    app::failAllocationAt(n);
    // The existing comment lists three allocations, so failing any one of the first three must
    // make alloc return null rather than a partly built object.
    BaseObject* o = BaseObject::alloc(kObjectPolygon);  // object, point tag, polygon tag
    EXPECT_EQ(o, nullptr) << n;
  }
  // Zero turns off the injected failure.
  app::failAllocationAt(0);
  BaseObject* o = BaseObject::alloc(kObjectPolygon);
  app::failAllocationAt(1);
  // A failed allocation inside resizeObject shows up as a false return.
  EXPECT_FALSE(toPolygonObject(o)->resizeObject(10, 10));
  BaseObject::free(o);
}

// Resizing keeps the per-polygon tags and the n-gons in step with the polygons, so the
// modelling commands can open the object again.
TEST_F(HostScene, ResizingCarriesThePerPolygonTagsAlong) {
  BaseObject* o = BaseObject::alloc(kObjectPolygon);
  PolygonObject* p = toPolygonObject(o);
  ASSERT_TRUE(p->resizeObject(6, 3));
  BaseTag* uvw = p->makeTag(kTagUvw);
  BaseTag* normals = p->makeTag(kTagNormal);
  uvw->uvws().resize(3);
  // Normals are kept at four per polygon, so 3 polygons hold 12 entries. UVW data is kept at one
  // entry per polygon.
  normals->normals().resize(12);
  NgonData ngons;
  const int32_t low[] = {0, 1};
  const int32_t high[] = {1, 2};
  ngons.add(low);
  ngons.add(high);
  // The n-gon low uses polygons 0 and 1; high uses 1 and 2.
  setNgonData(*p, ngons);

  // Shrinking from 3 to 2 polygons drops polygon 2. That leaves 2 UVWs, 8 normals, and only the
  // n-gon with no index of 2 or higher.
  ASSERT_TRUE(p->resizeObject(6, 2));
  EXPECT_EQ(uvw->uvws().size(), 2u);
  EXPECT_EQ(normals->normals().size(), 8u);
  ASSERT_NE(getNgonData(*p), nullptr);
  EXPECT_EQ(getNgonData(*p)->polygons, (std::vector<int32_t>{0, 1})) << "the n-gon naming polygon 2 goes";
  // At zero polygons the tags become empty and the n-gon data goes away entirely.
  ASSERT_TRUE(p->resizeObject(0, 0));
  EXPECT_TRUE(uvw->uvws().empty());
  EXPECT_TRUE(normals->normals().empty());
  EXPECT_EQ(getNgonData(*p), nullptr);
  // Growing again resizes the surviving tags to 1 UVW and 4 normals.
  ASSERT_TRUE(p->resizeObject(4, 1));
  EXPECT_EQ(uvw->uvws().size(), 1u);
  EXPECT_EQ(normals->normals().size(), 4u);
  BaseObject::free(o);
}

// Heading turns +Z towards +X, pitch +Y towards +Z, bank +X towards +Y; a global matrix
// applies the parents' placements after the object's own, scale first.
TEST_F(HostScene, MatricesFollowThePlacements) {
  auto near = [](const Vector& a, const Vector& b) {
    return std::abs(a.x - b.x) < 1e-12 && std::abs(a.y - b.y) < 1e-12 && std::abs(a.z - b.z) < 1e-12;
  };
  // acos(0) gives pi/2, a quarter turn in radians.
  const double quarter = std::acos(0.0);
  EXPECT_TRUE(near(transformDirection(hpbToMatrix({quarter, 0, 0}), {0, 0, 1}), {1, 0, 0}));
  EXPECT_TRUE(near(transformDirection(hpbToMatrix({0, quarter, 0}), {0, 1, 0}), {0, 0, 1}));
  EXPECT_TRUE(near(transformDirection(hpbToMatrix({0, 0, quarter}), {1, 0, 0}), {0, 1, 0}));

  BaseDocument* doc = BaseDocument::alloc();
  insertBaseDocument(doc);
  BaseObject* parent = BaseObject::alloc(kObjectNull);
  BaseObject* child = BaseObject::alloc(kObjectNull);
  doc->insertObject(parent, nullptr, nullptr);
  doc->insertObject(child, parent, nullptr);
  parent->setRelPos({10, 0, 0});
  parent->setRelRot({quarter, 0, 0});
  child->setRelPos({0, 0, 5});
  child->setRelScale({2, 3, 4});
  // Worked case: (1,1,1) scaled by (2,3,4) gives (2,3,4). Adding the child's (0,0,5) gives
  // (2,3,9). The parent's quarter heading sends z to x and x to -z, giving (9,3,-2). The parent's
  // (10,0,0) then gives (19,3,-2).
  EXPECT_TRUE(near(transformPoint(child->getMg(), {1, 1, 1}), {10 + 5 + 4, 3, -2}));
  // Multiplying the inverse by the matrix must return the identity axes with zero offset.
  const Matrix back = invert(child->getMg()) * child->getMg();
  EXPECT_TRUE(near(back.v1, {1, 0, 0}) && near(back.v2, {0, 1, 0}) && near(back.v3, {0, 0, 1}) && near(back.off, {}));
}

TEST_F(HostScene, DocumentListAndSettings) {
  BaseDocument* first = BaseDocument::alloc();
  BaseDocument* second = BaseDocument::alloc();
  insertBaseDocument(first);
  insertBaseDocument(second);
  // The first document inserted becomes the active one, and it becomes active again once the
  // active second document is killed.
  EXPECT_EQ(getActiveDocument(), first);
  setActiveDocument(second);
  EXPECT_EQ(getActiveDocument(), second);
  killDocument(second);
  EXPECT_EQ(getActiveDocument(), first);
  EXPECT_EQ(documents().size(), 1u);
  const auto* scale =
      dynamic_cast<const UnitScaleData*>(first->getSettings().getValue(kDocumentProjectScale)->getCustom());
  ASSERT_NE(scale, nullptr);
  // A new document's project-scale setting carries unit-scale custom data whose unit is 3.
  EXPECT_EQ(scale->unit, 3);
  first->message(kMessageDocumentUpdate);
  first->message(kMessageDocumentUpdate);
  // The document counts every message it receives by id, duplicates included.
  EXPECT_EQ(first->messageCount(kMessageDocumentUpdate), 2);
}

TEST_F(HostScene, LinksAndLayers) {
  BaseDocument* doc = BaseDocument::alloc();
  insertBaseDocument(doc);
  BaseObject* camera = BaseObject::alloc(kObjectCamera);
  BaseObject* target = BaseObject::alloc(kObjectNull);
  doc->insertObject(camera, nullptr, nullptr);
  doc->insertObject(target, nullptr, camera);
  BaseTag* tag = camera->makeTag(kTagTarget);
  tag->getDataInstance().setValue(1001, linkValue(target));
  // The link value stores a reference to target that is resolved later through the document.
  EXPECT_EQ(linkedObject(*tag->getData().getValue(1001), doc), target);
  LayerObject* layer = LayerObject::alloc();
  layer->setName("Walls");
  layer->insertUnderLast(doc);
  camera->setLayerObject(layer);
  ASSERT_EQ(doc->layers().size(), 1u);
  EXPECT_EQ(doc->findLayer(layer->getId()), layer);
  BaseObject::free(target);
  // After target is freed, the same link resolves to null rather than to a dangling object.
  EXPECT_EQ(linkedObject(*tag->getData().getValue(1001), doc), nullptr);
}

// Appends each core message id it receives to the caller's vector, so delivery order can be
// checked.
struct Counting : MessageData {
  std::vector<int32_t>* seen;
  explicit Counting(std::vector<int32_t>* s) : seen(s) {}
  bool coreMessage(int32_t id, const Container&) override {
    seen->push_back(id);
    return true;
  }
};

struct Command : CommandData {
  int* runs;
  explicit Command(int* r) : runs(r) {}
  // The comma expression counts the run and still reports success.
  bool execute(BaseDocument*) override { return ++*runs, true; }
};

TEST_F(HostScene, PluginsRegisterOnceAndEventsReachMessagePlugins) {
  std::vector<int32_t> seen;
  int runs = 0;
  ASSERT_TRUE(registerMessagePlugin(1000001, "", kPluginHide, new Counting(&seen)));
  // A second registration under a taken id fails regardless of its flags.
  EXPECT_FALSE(registerMessagePlugin(1000001, "", 0, new Counting(&seen)));  // id taken
  ASSERT_TRUE(registerCommandPlugin(1000002, "Run", 0, 0, "help", new Command(&runs)));
  ASSERT_TRUE(registerTagPlugin(1000003, "Mark", kTagVisible, [] { return new TagData; }, "tmark", 0));
  EXPECT_NE(findPlugin(1000002, kPluginCommand), nullptr);
  // Lookup matches the plugin type as well as the id, so a command id is not found as a tag.
  EXPECT_EQ(findPlugin(1000002, kPluginTag), nullptr);
  EXPECT_TRUE(callCommand(1000002));
  EXPECT_EQ(runs, 1);

  // Allocating a tag with a registered plugin id uses the name given at registration and attaches
  // node data from the registered factory.
  BaseTag* tag = BaseTag::alloc(1000003);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->getName(), "Mark");
  EXPECT_NE(tag->getNodeData(), nullptr);
  BaseTag::free(tag);

  specialEventAdd(42);
  specialEventAdd(43);
  EXPECT_TRUE(seen.empty());  // delivered by the main loop, not at once
  // processEvents returns how many queued events it delivered, and they arrive in the order they
  // were added.
  EXPECT_EQ(app::processEvents(), 2);
  EXPECT_EQ(seen, (std::vector<int32_t>{42, 43}));

  int messages = 0;
  // Because of short-circuiting, the counter only increments for id 7. The module's return value
  // becomes the result of sendPluginMessage.
  app::addPluginModule([&](int32_t id, void*) { return id == 7 && ++messages; });
  EXPECT_TRUE(sendPluginMessage(7, nullptr));
  EXPECT_FALSE(sendPluginMessage(8, nullptr));
  EXPECT_EQ(messages, 1);
}

TEST_F(HostScene, WorldPreferencesPersistInTheirFolder) {
  // Appending the process id keeps parallel test processes from sharing a folder. The folder is
  // removed first so that no earlier file is read back.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("talvo_prefs_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  app::setPreferencesFolder(folder.string());
  EXPECT_EQ(getWorldPluginData(1027288), nullptr);
  Container c;
  c.setInt32(1006, 2);
  c.setString(12112, "::");
  c.setReal(12405, 0.01);
  c.setFilename(12205, Filename("tex"));
  ASSERT_TRUE(setWorldPluginData(1027288, c));

  // Another folder has its own preferences; coming back reads the file again.
  app::setPreferencesFolder((folder / "other").string());
  EXPECT_EQ(getWorldPluginData(1027288), nullptr);
  app::setPreferencesFolder(folder.string());
  const Container* back = getWorldPluginData(1027288);
  ASSERT_NE(back, nullptr);
  // Entries of all four value kinds must come back equal after the reload from the file, and the
  // container keeps the plugin id as its own id.
  EXPECT_TRUE(back->entries() == c.entries());
  EXPECT_EQ(back->id(), 1027288);
  std::filesystem::remove_all(folder);
}

}  // namespace
