// The object utilities the builders share: the search for a direct child by type, name
// and test, and the walk up to the no-update tag that locks a subtree in updates.
#include <gtest/gtest.h>

#include "host/app.h"
#include "host/file.h"
#include "host/resource.h"
#include "host/scene.h"
#include "talvo_import_c4d_loader.h"
#include "talvo_import_c4d_objects.h"
#include "talvo_import_c4d_options.h"
#include "talvo_import_c4d_tag_noupdate.h"
#include "talvo_import_c4d_tag_talvo.h"

namespace {

class ObjectUtilities : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::initResource(TALVO_SOURCE_RES_DIR));
    ASSERT_TRUE(talvo::registerTalvoTag());
    ASSERT_TRUE(talvo::registerNoUpdateTag());
    document_ = host::BaseDocument::alloc();
    ASSERT_NE(document_, nullptr);
  }
  void TearDown() override {
    host::BaseDocument::free(document_);
    host::app::resetPlugins();
    host::app::reset();
  }

  // A new object of that type and name, the last child of parent (top level for nullptr).
  host::BaseObject* add(int32_t type, const char* name, host::BaseObject* parent) {
    host::BaseObject* object = host::BaseObject::alloc(type);
    object->setName(name);
    // The last existing child is found by walking getNext from the parent's first child, or from
    // the document's first object at top level. Inserting after it appends the new object. With no
    // children yet, last is nullptr and the object goes in first.
    host::BaseObject* last = parent ? parent->getDown() : document_->getFirstObject();
    while (last && last->getNext()) last = last->getNext();
    document_->insertObject(object, parent, last);
    return object;
  }

  host::BaseDocument* document_ = nullptr;
};

// The child order under Parent is polygon A, null A, polygon A, null B. Each case's `what` labels
// a failing expectation.
TEST_F(ObjectUtilities, FindDirectChildTakesTheFirstMatchInChildOrder) {
  host::BaseObject* parent = add(host::kObjectNull, "Parent", nullptr);
  host::BaseObject* fullPolygon = add(host::kObjectPolygon, "A", parent);
  // Three points make this polygon fail isEmpty, while emptyPolygon keeps zero points.
  ASSERT_TRUE(host::toPolygonObject(fullPolygon)->resizeObject(3, 1));
  host::BaseObject* nullA = add(host::kObjectNull, "A", parent);
  host::BaseObject* emptyPolygon = add(host::kObjectPolygon, "A", parent);
  host::BaseObject* nullB = add(host::kObjectNull, "B", parent);
  host::BaseObject* grandchild = add(host::kObjectNull, "C", nullB);

  // Accepts only an object that casts to a polygon object and has no points.
  const talvo::ChildTest isEmpty = [](const host::BaseObject* o) {
    const host::PolygonObject* p = host::toPolygonObject(o);
    return p && p->getPointCount() == 0;
  };
  const struct {
    const char* what;
    const host::BaseObject* parent;
    const char* name;
    int32_t type;
    talvo::ChildTest accept;
    const host::BaseObject* expected;
  } kCases[] = {
      {"type picks among same names", parent, "A", host::kObjectNull, nullptr, nullA},
      {"first of two in child order", parent, "A", host::kObjectPolygon, nullptr, fullPolygon},
      {"the test passes over earlier ones", parent, "A", host::kObjectPolygon, isEmpty, emptyPolygon},
      {"names compare exactly", parent, "a", host::kObjectNull, nullptr, nullptr},
      {"grandchildren are not searched", parent, "C", host::kObjectNull, nullptr, nullptr},
      {"children of a child", nullB, "C", host::kObjectNull, nullptr, grandchild},
      {"no parent", nullptr, "A", host::kObjectNull, nullptr, nullptr},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(talvo::findDirectChild(c.parent, c.name, c.type, c.accept), c.expected) << c.what;
}

// The marker tag on Root and Root2 ends the upward walk, so Outer's no-update tag above Root2 is
// never seen from Inside. A no-update tag on the object itself counts, as the Locked case shows.
TEST_F(ObjectUtilities, TheLockWalkStopsAtTheImportRoot) {
  // Root (marker) > Locked (no-update) > Middle > Leaf; Outer (no-update) > Root2 (marker)
  // > Inside; Loose alone.
  host::BaseObject* root = add(host::kObjectNull, "Root", nullptr);
  ASSERT_NE(root->makeTag(talvo::kTagTalvo), nullptr);
  host::BaseObject* locked = add(host::kObjectNull, "Locked", root);
  ASSERT_NE(locked->makeTag(talvo::kTagNoUpdate), nullptr);
  host::BaseObject* middle = add(host::kObjectNull, "Middle", locked);
  host::BaseObject* leaf = add(host::kObjectPolygon, "Leaf", middle);
  host::BaseObject* outer = add(host::kObjectNull, "Outer", nullptr);
  ASSERT_NE(outer->makeTag(talvo::kTagNoUpdate), nullptr);
  host::BaseObject* root2 = add(host::kObjectNull, "Root2", outer);
  ASSERT_NE(root2->makeTag(talvo::kTagTalvo), nullptr);
  host::BaseObject* inside = add(host::kObjectNull, "Inside", root2);
  host::BaseObject* loose = add(host::kObjectNull, "Loose", nullptr);

  const struct {
    const host::BaseObject* object;
    const host::BaseObject* lock;
  } kCases[] = {{leaf, locked}, {middle, locked}, {locked, locked}, {root, nullptr},
                {inside, nullptr}, {loose, nullptr}, {nullptr, nullptr}};
  // ObjectTools takes a loader, and the loader takes options and a file. This test loads nothing
  // through them.
  talvo::ImportOptions options;
  host::BaseFile file;
  talvo::SceneLoader loader(options, file);
  talvo::ObjectTools tools(loader, options);
  // Each object is checked in update mode, where it must match whether a locking ancestor exists,
  // and in merge mode, where it must never be locked. This only works if tools reads importMode at
  // each call.
  for (const auto& c : kCases) {
    // Gives the failure message a name, with "none" for the null case.
    const char* name = c.object ? c.object->getName().c_str() : "none";
    EXPECT_EQ(talvo::ObjectTools::lockingAncestor(c.object), c.lock) << name;
    options.importMode = talvo::kImportUpdate;
    EXPECT_EQ(tools.isInLockedSubtree(c.object), c.lock != nullptr) << name;
    options.importMode = talvo::kImportMerge;
    EXPECT_FALSE(tools.isInLockedSubtree(c.object)) << name;
  }
}

}  // namespace
