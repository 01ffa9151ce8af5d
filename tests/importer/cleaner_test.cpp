// The cleaner: the hierarchy cleaning with its counters, the clearing before an update,
// the removal of empty polygon objects and of the new-null tags, the menu command with
// its undo, and the cleaning phases of whole import runs.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>

#include "host/app.h"
#include "host/dialog.h"
#include "host/document_file.h"
#include "host/resource.h"
#include "host/scene.h"
#include "instance_answers.h"
#include "loader_fixture.h"
#include "scenegen/scenegen.h"
#include "talvo_import_c4d_cleaner.h"
#include "talvo_import_c4d_controller.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_dialog.h"
#include "talvo_import_c4d_message.h"
#include "talvo_import_c4d_tag_nosort.h"
#include "talvo_import_c4d_tag_noupdate.h"
#include "talvo_import_c4d_tag_null.h"
#include "talvo_import_c4d_tag_talvo.h"

namespace {

using namespace talvo_test;

// Trees written as text, one object a token: a kind letter, "!" for a no-update tag, the
// name, "@Name" for a target tag linking the object of that name, then the children in
// parentheses. Kinds: N null, n null with the new-null tag, P polygon object with points
// and polygons, p with points only, E without geometry, L light, C camera, I instance.
class TreeText {
 public:
  explicit TreeText(host::BaseDocument* document) : document_(document) {}

  // Builds the objects of `text` at the top level of the document.
  void build(const std::string& text) {
    // The cursor is passed by reference through every recursive parse, so each level resumes
    // reading where the children it parsed stopped.
    size_t at = 0;
    // Target links are gathered while parsing and resolved only after the whole text is built, so
    // a link may name an object that appears later, as in "LL@T nT". A name that was never built
    // makes named_.at throw.
    std::vector<std::pair<host::BaseObject*, std::string>> links;
    parseSiblings(text, at, nullptr, links);
    for (const auto& [object, target] : links) {
      host::BaseTag* tag = object->makeTag(host::kTagTarget);
      tag->getDataInstance().setValue(host::kTargetTagLink, host::linkValue(named_.at(target)));
    }
  }

  // The document's objects in the same notation, without the target links.
  static std::string describe(const host::BaseObject* first) {
    // Siblings are joined by one space and children are wrapped in parentheses. A null A holding
    // light L gives "NA(LL)", and an empty document gives "". This is the same notation that build
    // reads, minus the "@" links, so expected trees can be written exactly as the input trees.
    std::string out;
    for (const host::BaseObject* o = first; o; o = o->getNext()) {
      if (!out.empty()) out += ' ';
      out += kindOf(o);
      if (o->getTag(talvo::kTagNoUpdate)) out += '!';
      out += o->getName();
      if (o->getDown()) out += "(" + describe(o->getDown()) + ")";
    }
    return out;
  }

  // Uses at(), so an unknown name throws instead of inserting a null entry.
  host::BaseObject* operator[](const std::string& name) const { return named_.at(name); }

 private:
  // Inverts the kind letters of the parse. Nulls split on the new-null tag, and polygon objects
  // split on their counts: any polygon gives 'P', points without polygons give 'p', and neither
  // gives 'E'. Other types print '?'.
  static char kindOf(const host::BaseObject* o) {
    switch (o->getType()) {
      case host::kObjectNull: return o->getTag(talvo::kTagNewNull) ? 'n' : 'N';
      case host::kObjectLight: return 'L';
      case host::kObjectCamera: return 'C';
      case host::kObjectInstance: return 'I';
      case host::kObjectPolygon: {
        const host::PolygonObject* p = host::toPolygonObject(o);
        if (p->getPolygonCount() > 0) return 'P';
        return p->getPointCount() > 0 ? 'p' : 'E';
      }
      default: return '?';
    }
  }

  // Reads siblings until the end of the text or a ')', which is left unread for the caller to
  // skip. pred holds the last sibling inserted, so each object goes in after the previous one and
  // the document keeps the order of the text.
  void parseSiblings(const std::string& text, size_t& at, host::BaseObject* parent,
                     std::vector<std::pair<host::BaseObject*, std::string>>& links) {
    host::BaseObject* pred = nullptr;
    while (at < text.size() && text[at] != ')') {
      if (text[at] == ' ') {
        ++at;
        continue;
      }
      // A "!" right after the kind letter marks the object for a no-update tag and is consumed
      // before the name.
      const char kind = text[at++];
      const bool locked = text[at] == '!';
      if (locked) ++at;
      // A name is the run of letters and digits that follows, so names cannot hold spaces or
      // punctuation. "@", "(", ")" and the space all end it.
      const std::string name = word(text, at);
      // 'n' and 'N' share the null type, and 'P', 'p' and 'E' share the polygon type. Their
      // differences come from the tag and the geometry set below. An unknown letter makes at()
      // throw.
      static const std::map<char, int32_t> kTypes = {
          {'N', host::kObjectNull},    {'n', host::kObjectNull},  {'P', host::kObjectPolygon},
          {'p', host::kObjectPolygon}, {'E', host::kObjectPolygon}, {'L', host::kObjectLight},
          {'C', host::kObjectCamera},  {'I', host::kObjectInstance}};
      host::BaseObject* object = host::BaseObject::alloc(kTypes.at(kind));
      object->setName(name);
      if (kind == 'n') object->makeTag(talvo::kTagNewNull);
      if (locked) object->makeTag(talvo::kTagNoUpdate);
      // 'P' gets three points and one polygon {0, 1, 2, 2}, a triangle written as a quad with its
      // last index repeated. 'p' gets the same three points and zero polygons. 'E' is not resized,
      // so it keeps the geometry it was allocated with.
      if (kind == 'P' || kind == 'p') {
        host::PolygonObject* p = host::toPolygonObject(object);
        EXPECT_TRUE(p->resizeObject(3, kind == 'P' ? 1 : 0));
        p->getPointW()[1] = {1, 0, 0};
        p->getPointW()[2] = {0, 1, 0};
        if (kind == 'P') p->getPolygonW()[0] = {0, 1, 2, 2};
      }
      // named_ is keyed by name, so a repeated name leaves the later object reachable and the
      // earlier one only in the document.
      document_->insertObject(object, parent, pred);
      named_[name] = object;
      if (at < text.size() && text[at] == '@') {
        ++at;
        links.emplace_back(object, word(text, at));
      }
      // Children are parsed with this object as parent; the recursion returns on the ')' that this
      // level then steps over.
      if (at < text.size() && text[at] == '(') {
        ++at;
        parseSiblings(text, at, object, links);
        ++at;  // ')'
      }
      pred = object;
    }
  }

  // Returns an empty string when no letter or digit follows.
  static std::string word(const std::string& text, size_t& at) {
    const size_t start = at;
    while (at < text.size() && std::isalnum(static_cast<unsigned char>(text[at]))) ++at;
    return text.substr(start, at - start);
  }

  host::BaseDocument* document_;
  // Filled by build and read by operator[] and by the link resolution. A TreeText returned by
  // fresh carries the names of that build only.
  std::map<std::string, host::BaseObject*> named_;
};

class CleanerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::initResource(TALVO_SOURCE_RES_DIR));
    ASSERT_TRUE(talvo::registerTalvoTag() && talvo::registerNewNullTag() && talvo::registerNoUpdateTag() &&
                talvo::registerObjectNode());
    // Console lines are collected instead of dropped, so the command cases can compare what the
    // cleaner prints.
    host::app::setConsoleSink([this](const host::String& line) { console_.push_back(line); });
    document_ = host::BaseDocument::alloc();
    host::insertBaseDocument(document_);
  }
  void TearDown() override {
    host::app::resetDocuments();
    host::app::resetPlugins();
    host::app::reset();
  }

  // A fresh document holding `text`.
  TreeText fresh(const std::string& text) {
    // Removes and frees each top-level object until none is left, so every case starts from an
    // empty document while keeping the same document pointer.
    while (host::BaseObject* o = document_->getFirstObject()) {
      o->remove();
      host::BaseObject::free(o);
    }
    TreeText tree(document_);
    tree.build(text);
    return tree;
  }
  std::string describe() const { return TreeText::describe(document_->getFirstObject()); }
  host::Json json() const { return host::documentToJson(*document_, true); }

  host::BaseDocument* document_ = nullptr;
  std::vector<std::string> console_;
};

TEST_F(CleanerTest, CleanHierarchyRemovesWhatCarriesNothingAndCountsIt) {
  struct Case {
    const char* what;
    const char* tree;  // cleaned from its first object
    bool onlyImportedObjects;
    bool removeEmptyPolygons;
    const char* after;
    int32_t removedNulls, removedPolygonObjects, keptPolygonObjects;
  };
  // A trace of the fourth case: in "NA(EB)" the empty polygon object B goes first, which counts
  // one removed polygon object. A then holds nothing and goes as well, which counts one removed
  // null, leaving "". Points-only objects count as kept geometry, and target nulls stay even when
  // the looking object sits outside the cleaned tree.
  const Case cases[] = {
      {"a null holding only an empty null goes with it", "NA(NB)", false, true, "", 2, 0, 0},
      {"a null holding a light stays", "NA(LL)", false, true, "NA(LL)", 0, 0, 0},
      {"points without polygons are geometry", "NA(pB)", false, true, "NA(pB)", 0, 0, 1},
      {"an empty polygon object goes, then its null", "NA(EB)", false, true, "", 1, 1, 0},
      {"empty polygon objects stay unless asked", "NA(EB)", false, false, "NA(EB)", 0, 0, 1},
      {"a polygon object holding an empty null", "PA(NB)", false, true, "PA", 1, 0, 1},
      {"only the import's nulls", "nA(nB NC)", true, false, "nA(NC)", 1, 0, 0},
      {"the import's nulls that empty go", "NA(nB(nC) PD nE)", true, false, "NA(PD)", 3, 0, 1},
      {"a light's target null stays in an import", "NA(LL@T nT nU)", true, false, "NA(LL nT)", 1, 0, 0},
      {"a camera's target null stays for the command", "NA(NV(CC@T NT))", false, true, "NA(NV(CC NT))", 0, 0, 0},
      {"a target looked at from outside the cleaned tree", "NA(NT NU) LL@T", false, true, "NA(NT) LL", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh(c.tree);
    talvo::Cleaner cleaner(document_);
    ASSERT_EQ(cleaner.cleanHierarchy(document_->getFirstObject(), c.onlyImportedObjects, c.removeEmptyPolygons, false),
              talvo::kStatusOk);
    EXPECT_EQ(describe(), c.after);
    EXPECT_EQ(cleaner.removedNulls, c.removedNulls);
    EXPECT_EQ(cleaner.removedPolygonObjects, c.removedPolygonObjects);
    EXPECT_EQ(cleaner.keptPolygonObjects, c.keptPolygonObjects);
  }
}

TEST_F(CleanerTest, ClearingForAnUpdateEmptiesPolygonObjectsAndSparesProtectedSubtrees) {
  struct Case {
    const char* what;
    const char* tree;  // cleared below its first object
    const char* after;
    int32_t clearedObjects, emptiedPolygonObjects;
  };
  // Clearing deletes lights, cameras and instances, which the clearedObjects counter follows, and
  // empties polygon objects, which the emptiedPolygonObjects counter follows, while nulls stay. In
  // "by kind" LB, CC and II are deleted (3), and PA, PD and pE are emptied (3). A subtree under a
  // no-update tag, and any object holding one, are left whole.
  const Case cases[] = {
      {"by kind", "NR(PA LB CC II NG(PD pE))", "NR(EA NG(ED EE))", 3, 3},
      {"a no-update subtree stays as it is", "NR(N!K(PA LB NC(PD)) PE LF)", "NR(N!K(PA LB NC(PD)) EE)", 1, 1},
      {"a protected polygon object keeps its geometry", "NR(P!A PB)", "NR(P!A EB)", 0, 1},
      {"an object holding a protected one stays", "NR(LL(N!K(PA)))", "NR(LL(N!K(PA)))", 0, 0},
      {"the root never changes", "PR(PA)", "PR(EA)", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TreeText tree = fresh(c.tree);
    talvo::Cleaner cleaner(document_);
    ASSERT_EQ(cleaner.clearForUpdate(document_->getFirstObject(), false), talvo::kStatusOk);
    EXPECT_EQ(describe(), c.after);
    EXPECT_EQ(cleaner.clearedObjects, c.clearedObjects);
    EXPECT_EQ(cleaner.emptiedPolygonObjects, c.emptiedPolygonObjects);
  }

  // Emptied objects hear of it; protected ones are not touched at all.
  TreeText tree = fresh("NR(N!K(PA) PB)");
  talvo::Cleaner cleaner(document_);
  ASSERT_EQ(cleaner.clearForUpdate(document_->getFirstObject(), false), talvo::kStatusOk);
  EXPECT_EQ(tree["B"]->updateCount(), 1);
  EXPECT_EQ(tree["A"]->updateCount(), 0);
  EXPECT_EQ(tree["K"]->updateCount(), 0);
}

TEST_F(CleanerTest, UndoingTheClearingGivesBackTheGeometryAndTheDeletedObjects) {
  fresh("NR(PA LB NG(PD CC II) N!K(PE LF))");
  const host::Json before = json();
  ASSERT_TRUE(document_->startUndo());
  talvo::Cleaner cleaner(document_);
  // Passing true makes the clearing record undo steps inside the group opened just before. Undoing
  // the group must then reproduce the serialized document exactly, deleted objects included.
  ASSERT_EQ(cleaner.clearForUpdate(document_->getFirstObject(), true), talvo::kStatusOk);
  ASSERT_TRUE(document_->endUndo());
  EXPECT_EQ(describe(), "NR(EA NG(ED) N!K(PE LF))");
  ASSERT_TRUE(document_->doUndo());
  EXPECT_EQ(json(), before);
}

TEST_F(CleanerTest, EmptyPolygonObjectsGoAnywhereBelowButNotWithWhatTheyHold) {
  fresh("NR(EA NB(EC PD NF(EG)) pE EH(NI))");
  talvo::Cleaner cleaner(document_);
  // Removes E-kind objects anywhere below the root (A, C and G, three in all) but keeps H because
  // it holds N I. F is left as an empty null, since this pass removes no nulls.
  cleaner.removeEmptyPolygonObjects(document_->getFirstObject());
  // Nulls are the hierarchy cleaning's business, not this one's.
  EXPECT_EQ(describe(), "NR(NB(PD NF) pE EH(NI))");
  EXPECT_EQ(cleaner.removedPolygonObjects, 3);
  EXPECT_EQ(cleaner.removedNulls, 0);
}

TEST_F(CleanerTest, NewNullTagsComeOffEveryDescendantAndNothingElseDoes) {
  // Only R and its descendants lose the new-null tag: both copies on C go, while "nOutside", a
  // sibling of R, keeps its tag. The target tag of L survives, so the tag removal touches new-null
  // tags only.
  TreeText tree = fresh("nR(nA(nB(PC) LL@B) N!D) nOutside");
  tree["C"]->makeTag(talvo::kTagNewNull);
  tree["C"]->makeTag(talvo::kTagNewNull);
  talvo::Cleaner::removeNewNullTags(tree["R"]);
  EXPECT_EQ(describe(), "NR(NA(NB(PC) LL) N!D) nOutside");
  EXPECT_EQ(tree["C"]->getTag(talvo::kTagNewNull), nullptr);
  EXPECT_NE(tree["L"]->getTag(host::kTagTarget), nullptr);
}

TEST_F(CleanerTest, TheCommandCleansTheSelectionAndCountsOnlyNullsOnTheConsole) {
  struct Case {
    const char* what;
    const char* tree;
    std::vector<const char*> selected;
    const char* after;
    int32_t printed;  // removed nulls on the console
  };
  // In "two selections", A loses B and then goes itself (one null), and E loses F and then goes
  // (two nulls), so 3 is printed. Polygon objects removed on the way never enter that count.
  const Case cases[] = {
      {"a selected empty null removes itself", "NA NB", {"A"}, "NB", 1},
      {"a null holding only an empty null", "NA(NB)", {"A"}, "", 2},
      {"removed polygon objects are not counted", "NA(EB EC)", {"A"}, "", 1},
      {"a user's null and a light stay", "NA(LL NB(pC))", {"A"}, "NA(LL NB(pC))", 0},
      {"targets stay, seen from anywhere", "NA(NT CC@U) NB(NU) LL@T", {"A", "B"}, "NA(NT CC) NB(NU) LL", 0},
      {"a selected descendant of a selected object", "NA(NB(NC) PD)", {"A", "C"}, "NA(PD)", 2},
      {"two selections", "NA(EB) PC NE(NF)", {"A", "E"}, "PC", 3},
  };
  // One command object serves every case; each case rebuilds the document with fresh.
  talvo::cCommandCleaner command;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TreeText tree = fresh(c.tree);
    for (const char* name : c.selected) tree[name]->setSelected(true);
    console_.clear();
    EXPECT_EQ(command.getState(document_), host::kCommandEnabled);
    ASSERT_TRUE(command.execute(document_));
    EXPECT_EQ(describe(), c.after);
    const std::vector<std::string> expected = {talvo::kBlockLine,
                                               "Removed empty Null Objects:   " + std::to_string(c.printed),
                                               talvo::kBlockLine};
    EXPECT_EQ(console_, expected);
  }
}

TEST_F(CleanerTest, TheCommandIsOneUndoStepThatGivesBackTheDocumentExactly) {
  // Only A, F and K are selected. Under A, C, B, X and then the emptied D go, while the light, its
  // target T and the polygon E stay; under F, H goes. Below I, only the selected K is cleaned, so
  // J, now empty, stays because cleaning starts at selected objects and does not climb to their
  // parents.
  TreeText tree = fresh("NA(NB(NC) ED(NX) PE LL@T NT) NF(pG NH) NI(NJ(NK))");
  for (const char* name : {"A", "F", "K"}) tree[name]->setSelected(true);
  const host::Json before = json();
  host::BaseDocument* copy = host::documentFromJson(before);
  ASSERT_NE(copy, nullptr);
  // Counted beforehand so the check can require exactly one more document update from the command.
  const int32_t updates = document_->messageCount(host::kMessageDocumentUpdate);

  talvo::cCommandCleaner command;
  ASSERT_TRUE(command.execute(document_));
  EXPECT_EQ(describe(), "NA(PE LL NT) NF(pG) NI(NJ)");
  EXPECT_EQ(document_->undoGroupCount(), 1);
  EXPECT_EQ(document_->messageCount(host::kMessageDocumentUpdate), updates + 1);

  ASSERT_TRUE(document_->doUndo());
  EXPECT_EQ(json(), before);
  EXPECT_TRUE(host::documentsEqual(*document_, *copy));
  host::BaseDocument::free(copy);
}

TEST_F(CleanerTest, TheCommandNeedsASelection) {
  TreeText tree = fresh("NA(NB(NC))");
  talvo::cCommandCleaner command;
  // With nothing selected the command is disabled, yet execute still returns true. It leaves no
  // undo group, no update message and no console block.
  EXPECT_EQ(command.getState(document_), 0);
  EXPECT_TRUE(command.execute(document_)) << "nothing to do is no failure";
  EXPECT_EQ(describe(), "NA(NB(NC))");
  EXPECT_TRUE(console_.empty());
  EXPECT_EQ(document_->undoGroupCount(), 0);
  EXPECT_EQ(document_->messageCount(host::kMessageDocumentUpdate), 0);

  // A selected descendant enables it as well.
  tree["C"]->setSelected(true);
  EXPECT_EQ(command.getState(document_), host::kCommandEnabled);
  // A null document makes execute fail and getState report disabled.
  EXPECT_FALSE(command.execute(nullptr));
  EXPECT_EQ(command.getState(nullptr), 0);
}

TEST_F(CleanerTest, AnUndoStepThatCannotBeHadStopsTheCommandWithoutLosingAnything) {
  fresh("NA(NB NC)");
  document_->getFirstObject()->setSelected(true);
  // Captured from the first build; each pass of the loop rebuilds the same tree, so its serialized
  // form must match this.
  const host::Json before = json();
  talvo::cCommandCleaner command;
  // Each allocation of the command fails in turn: a failed run keeps every object whose
  // undo step could not be had, and undo gives back the rest.
  int64_t n = 1;
  // Allocation n fails on each pass until a run succeeds and removes everything. A failed run must
  // leave some object in place, and undoing every recorded step must give back the serialized
  // original. The final check requires that at least the first allocation was able to make the
  // command fail.
  for (;; ++n) {
    ASSERT_LT(n, 1000);
    fresh("NA(NB NC)");
    document_->getFirstObject()->setSelected(true);
    host::app::failAllocationAt(n);
    const bool ok = command.execute(document_);
    host::app::failAllocationAt(0);
    const std::string after = describe();
    if (ok) {
      EXPECT_EQ(after, "");
      break;
    }
    EXPECT_NE(after, "") << "a deletion without its undo step";
    // doUndo returns false once no step is left, ending the loop.
    while (document_->doUndo()) {
    }
    EXPECT_EQ(json(), before) << "allocation " << n;
  }
  EXPECT_GT(n, 1);
}

// ---------------------------------------------------------------------------------------
// The cleaning phases of import runs.

class CleaningImport : public CleanerTest {
 protected:
  void SetUp() override {
    CleanerTest::SetUp();
    ASSERT_TRUE(talvo::registerNoSortTag());
    host::app::setPluginFolder(TALVO_BINARY_DIR "/plugins/TALVO_import_r16");
    host::app::setDocumentsFolder(temp_.file("documents"));
    example_ = temp_.file("House.TALVO");
    // The example scene is written once per test to House.TALVO; import reads it from there.
    ASSERT_TRUE(ts::writeSceneFile(talvo::scenegen::makeExampleScene(), example_));
  }
  void TearDown() override {
    host::app::setDialogUser(nullptr);
    CleanerTest::TearDown();
  }

  // Imports the example, setting the given options gadgets in the dialog; an earlier
  // import named "House" in the document makes the dialog choose an update.
  int32_t import(std::vector<std::pair<int32_t, int32_t>> sets = {}) {
    // Every import starts from the factory settings, not from the last one confirmed.
    host::app::resetWorldPreferences();
    // The instance dialog is answered with "none". Any other dialog gets the listed gadgets set by
    // numeric id and is confirmed with OK.
    host::app::setDialogUser([=](host::GeModalDialog& dialog) {
      if (dialog.resourceId() == talvo::kInstanceDialogResource) {
        answerInstances(dialog, "none");
        return;
      }
      for (const auto& [id, value] : sets) EXPECT_TRUE(host::userSet(dialog, id, host::HostValue::integer(value)));
      host::userPress(dialog, host::kDialogOk);
    });
    talvo::ImportController controller;
    return controller.runImport(document_, true, host::Filename(example_));
  }

  // Counts whole console lines equal to `line`, used for the deletion message of the update.
  size_t count(const std::string& line) const { return size_t(std::count(console_.begin(), console_.end(), line)); }

  TempFolder temp_;
  std::string example_;
};

TEST_F(CleaningImport, ImportedNullsThatCarryNothingGoAndTargetsStay) {
  ASSERT_EQ(import(), talvo::kStatusOk);
  int targets = 0;
  for (const host::BaseObject* o : document_->allObjects()) {
    EXPECT_EQ(o->getTag(talvo::kTagNewNull), nullptr) << o->getName();
    if (const host::BaseTag* tag = o->getTag(host::kTagTarget)) {
      ++targets;
      const host::HostValue* link = tag->getData().getValue(host::kTargetTagLink);
      ASSERT_NE(link, nullptr);
      const host::BaseObject* target = host::linkedObject(*link, document_);
      EXPECT_NE(target, nullptr) << o->getName() << " lost its target";
    }
  }
  // Each spot light and camera of the example carries a target tag, hence the lower bound.
  EXPECT_GE(targets, 3) << "the example's spot lights and cameras look at targets";
  // Every null left holds something or is looked at.
  for (const host::BaseObject* o : document_->allObjects()) {
    // A null with children is skipped; a childless null must be the link of some target tag in the
    // document to count as kept.
    if (o->getType() != host::kObjectNull || o->getDown()) continue;
    bool lookedAt = false;
    for (const host::BaseObject* other : document_->allObjects())
      if (const host::BaseTag* tag = other->getTag(host::kTagTarget))
        lookedAt = lookedAt || host::linkedObject(*tag->getData().getValue(host::kTargetTagLink), document_) == o;
    EXPECT_TRUE(lookedAt) << o->getName() << " is an empty null";
  }
}

TEST_F(CleaningImport, AnUpdateKeepsTheUsersEmptyNullAndDropsWhatWasNotFilledAgain) {
  struct Case {
    const char* what;
    int32_t removeEmptyObjects;
    bool oldPolygonsStay;
  };
  for (const Case& c : {Case{"empty objects stay", 0, true}, Case{"empty objects go", 1, false}}) {
    SCOPED_TRACE(c.what);
    // The earlier import with a null the user put under its root.
    TreeText tree = fresh("NHouse(NMine PGone NOld(POldToo) LOldLight)");
    // The Talvo tag on "House" marks it as an earlier import, so the dialog chooses an update of
    // it.
    host::BaseObject* root = tree["House"];
    root->makeTag(talvo::kTagTalvo);
    console_.clear();
    // Split mode 1: mode 0 would switch the removal on whatever the dialog says.
    ASSERT_EQ(import({{12107, 1}, {12606, c.removeEmptyObjects}}), talvo::kStatusOk);
    EXPECT_EQ(count("1 Object Deleted"), 1u) << "the light of the earlier import";

    // Looks only at direct children of the root, not deeper.
    auto child = [&](const char* name) -> const host::BaseObject* {
      for (const host::BaseObject* o = root->getDown(); o; o = o->getNext())
        if (o->getName() == name) return o;
      return nullptr;
    };
    const host::BaseObject* mine = child("Mine");
    ASSERT_NE(mine, nullptr) << "the user's empty null survives";
    EXPECT_EQ(mine->getDown(), nullptr);
    EXPECT_EQ(child("OldLight"), nullptr);
    const host::BaseObject* gone = child("Gone");
    const host::BaseObject* old = child("Old");
    ASSERT_NE(old, nullptr) << "an earlier import's null is the user's now";
    // With removal off, Gone and OldToo stay but hold no geometry after the clearing. With removal
    // on, both are gone, while the null Old stays either way as the user's object.
    if (c.oldPolygonsStay) {
      ASSERT_NE(gone, nullptr);
      EXPECT_TRUE(talvo::Cleaner::holdsNoGeometry(gone));
      ASSERT_NE(old->getDown(), nullptr);
      EXPECT_TRUE(talvo::Cleaner::holdsNoGeometry(old->getDown()));
    } else {
      EXPECT_EQ(gone, nullptr);
      EXPECT_EQ(old->getDown(), nullptr);
    }
  }
}

}  // namespace
