/*
 * Checks the sorter that reorders an object's children by name and the menu command built on it.
 * Names compare by UTF-16 code units, with no special handling of digits. Tagged no-sort children
 * stay in front in their own order. A no-sort tag whose parameter is on also freezes that object's
 * own children. The fixture builds trees from marked names and reads them back as name lists or as
 * a JSON snapshot of the whole document. Those snapshots, together with the host's event and
 * allocation counters, show when a failing or refused sort changed nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/app.h"
#include "host/document_file.h"
#include "host/plugins.h"
#include "host/resource.h"
#include "host/scene.h"
#include "host/ui.h"
#include "talvo_import_c4d_sort.h"
#include "talvo_import_c4d_status.h"
#include "talvo_import_c4d_tag_nosort.h"
#include "talvo_import_c4d_tag_null.h"

namespace {

using Names = std::vector<std::string>;

// Marks in a child's description: "name" is a plain object, "name*" carries the new-null
// tag, "name!" a no-sort tag (parameter 1000 on), "name?" a no-sort tag with it off.
class SorterTest : public ::testing::Test {
 protected:
  // Resources load first because both tag registrations depend on them; every test gets a fresh,
  // empty document.
  void SetUp() override {
    ASSERT_TRUE(host::initResource(TALVO_SOURCE_RES_DIR));
    ASSERT_TRUE(talvo::registerNoSortTag());
    ASSERT_TRUE(talvo::registerNewNullTag());
    document_ = host::BaseDocument::alloc();
  }
  // The document is freed while the tag plug-ins its objects carry are still registered, and only
  // then are the plug-ins and application state reset.
  void TearDown() override {
    host::BaseDocument::free(document_);
    host::app::resetPlugins();
    host::app::reset();
  }

  // Adds objects under parent (nullptr: the top level) as described above.
  std::vector<host::BaseObject*> add(host::BaseObject* parent, const Names& described) {
    std::vector<host::BaseObject*> made;
    for (std::string name : described) {
      host::BaseObject* o = host::BaseObject::alloc(host::kObjectNull);
      // An empty name has no last character, so it gets the neutral mark ' ' and becomes a plain
      // object named "".
      const char mark = name.empty() ? ' ' : name.back();
      if (mark == '*' || mark == '!' || mark == '?') name.pop_back();
      o->setName(name);
      if (mark == '*') o->makeTag(talvo::kTagNewNull);
      // '!' turns kNoSortKeepOrder on and '?' turns it off, so "keep!" and "sort?" differ only in
      // that parameter.
      if (mark == '!' || mark == '?') o->makeTag(talvo::kTagNoSort)->getDataInstance().setBool(talvo::kNoSortKeepOrder, mark == '!');
      // Each object goes after the current last sibling, so add(root, {"b", "a"}) leaves b before
      // a, exactly as described.
      host::BaseObject* last = parent ? parent->getDownLast() : lastTopLevel();
      document_->insertObject(o, parent, last);
      made.push_back(o);
    }
    return made;
  }
  // Returns nullptr in an empty document, and insertObject then places the object first at the top
  // level.
  host::BaseObject* lastTopLevel() const {
    host::BaseObject* last = document_->getFirstObject();
    while (last && last->getNext()) last = last->getNext();
    return last;
  }
  static Names names(const host::BaseObject* first) {
    Names out;
    for (const host::BaseObject* o = first; o; o = o->getNext()) out.push_back(o->getName());
    return out;
  }
  static Names children(const host::BaseObject* parent) { return names(parent->getDown()); }
  // Snapshot of the whole document, compared before and after to prove that nothing moved or
  // changed.
  host::Json json() const { return host::documentToJson(*document_, true); }

  host::BaseDocument* document_ = nullptr;
};

TEST_F(SorterTest, ChildrenEndInNameOrder) {
  const struct {
    Names before, after;
  } cases[] = {
      {{"b", "A", "a", ""}, {"", "A", "a", "b"}},              // character codes, capitals first
      {{"Wall9", "Wall10"}, {"Wall10", "Wall9"}},              // no numeric runs
      {{"Door 2", "Door"}, {"Door", "Door 2"}},                // a prefix first
      {{"z", "\xC3\xA9", "Z"}, {"Z", "z", "\xC3\xA9"}},        // U+00E9 after z
      // U+FF21 is one unit above the surrogates of U+1F600, which code point order would
      // put after it.
      {{"\xEF\xBC\xA1", "\xF0\x9F\x98\x80"}, {"\xF0\x9F\x98\x80", "\xEF\xBC\xA1"}},
      {{"c", "b!", "a", "x?"}, {"b", "x", "a", "c"}},          // no-sort children stay in front
  };
  for (const auto& c : cases) {
    // Each case gets its own root, which is removed and freed afterwards so cases share no
    // children.
    host::BaseObject* root = add(nullptr, {"root"})[0];
    add(root, c.before);
    talvo::Sorter sorter(document_, false);
    EXPECT_EQ(sorter.sortChildren(root), talvo::kStatusOk);
    // A failure is labelled with the case's first name.
    EXPECT_EQ(children(root), c.after) << c.before[0];
    root->remove();
    host::BaseObject::free(root);
  }
}

TEST_F(SorterTest, TheNoSortTagKeepsChildOrderOnlyWithItsParameterOn) {
  host::BaseObject* root = add(nullptr, {"root"})[0];
  const auto top = add(root, {"t", "keep!", "sort?", "a"});
  add(top[0], {"2", "1"});
  add(top[1], {"2", "1"});
  add(top[2], {"2", "1"});
  talvo::Sorter sorter(document_, false);
  EXPECT_EQ(sorter.sortTree(root), talvo::kStatusOk);
  // Both tagged children move to the front in their original order, whatever their parameter; only
  // the untagged a and t are sorted.
  EXPECT_EQ(children(root), (Names{"keep", "sort", "a", "t"}));
  EXPECT_EQ(children(top[0]), (Names{"1", "2"}));  // deeper levels are sorted too
  EXPECT_EQ(children(top[1]), (Names{"2", "1"}));
  EXPECT_EQ(children(top[2]), (Names{"1", "2"}));

  // A tagged root keeps the order of its own children.
  root->makeTag(talvo::kTagNoSort);
  // The tag is made with its parameter left untouched, yet "0", which would sort before "a", stays
  // last.
  add(root, {"0"});
  EXPECT_EQ(sorter.sortTree(root), talvo::kStatusOk);
  EXPECT_EQ(children(root), (Names{"keep", "sort", "a", "t", "0"}));
}

TEST_F(SorterTest, OnlyImportedObjectsMoveAndTheOthersKeepTheirOrderInFront) {
  host::BaseObject* root = add(nullptr, {"root"})[0];
  add(root, {"d*", "y", "b*", "x", "c*"});
  // With true, only children carrying the new-null tag move: y and x stay in front in their order,
  // and b, c, d follow sorted.
  talvo::Sorter only(document_, true);
  EXPECT_EQ(only.sortTree(root), talvo::kStatusOk);
  EXPECT_EQ(children(root), (Names{"y", "x", "b", "c", "d"}));
  // A second sorter with false sorts every child; the names lost their marks, so b, c, d now sort
  // in with x and y.
  talvo::Sorter all(document_, false);
  EXPECT_EQ(all.sortTree(root), talvo::kStatusOk);
  EXPECT_EQ(children(root), (Names{"b", "c", "d", "x", "y"}));
}

TEST_F(SorterTest, FewerThanTwoEligibleChildrenAreNeitherTakenOutNorInserted) {
  host::BaseObject* root = add(nullptr, {"root"})[0];
  // Only "b" is eligible, so the sort must not take anything out or put anything back.
  add(root, {"z!", "b", "a!"});
  const int32_t events = host::app::eventAddCount();
  const int64_t allocations = host::app::allocationCount();
  talvo::Sorter sorter(document_, false);
  EXPECT_EQ(sorter.sortChildren(root), talvo::kStatusOk);
  EXPECT_EQ(children(root), (Names{"z", "b", "a"}));
  // Unchanged event and allocation counters show that no child was removed or reinserted.
  EXPECT_EQ(host::app::eventAddCount(), events);
  EXPECT_EQ(host::app::allocationCount(), allocations);
}

TEST_F(SorterTest, ACollectionThatDisagreesWithTheCountPutsEveryChildBack) {
  host::BaseObject* root = add(nullptr, {"root"})[0];
  // Five children are eligible, so only a count of 5 agrees with what the sorter collects.
  add(root, {"e", "k1!", "d", "c", "k2!", "b", "a"});
  const host::Json before = json();
  const int64_t live = host::app::liveAllocations();
  for (const int32_t count : {0, 1, 4, 6}) {
    talvo::Sorter sorter(document_, false);
    EXPECT_EQ(sorter.sortCountedChildren(root, count), talvo::kStatusSortCollect) << count;
    EXPECT_EQ(json(), before) << count;
  }
  // The refused runs also free everything they allocated.
  EXPECT_EQ(host::app::liveAllocations(), live);
  talvo::Sorter sorter(document_, false);
  EXPECT_EQ(sorter.sortCountedChildren(root, 5), talvo::kStatusOk);
  EXPECT_EQ(children(root), (Names{"k1", "k2", "a", "b", "c", "d", "e"}));
}

TEST_F(SorterTest, EveryAllocationFailureLeavesTheTreeAsItWas) {
  host::BaseObject* root = add(nullptr, {"root"})[0];
  const auto top = add(root, {"b", "a"});
  add(top[0], {"y", "x"});
  const host::Json before = json();
  // Allocation n fails on each pass; the loop ends at the first run that needs fewer than n
  // allocations, with 100 as a bound.
  for (int64_t n = 1;; ++n) {
    ASSERT_LT(n, 100);
    const int64_t start = host::app::allocationCount();
    const int64_t live = host::app::liveAllocations();
    host::app::failAllocationAt(n);
    int32_t status = 0;
    {
      talvo::Sorter sorter(document_, false);
      status = sorter.sortTree(root);
    }
    // Zero turns failure injection off again before the tree is inspected.
    host::app::failAllocationAt(0);
    EXPECT_EQ(host::app::liveAllocations(), live) << n;
    // Fewer than n allocations means the failure was never reached, so this run must have
    // succeeded.
    if (host::app::allocationCount() - start < n) {
      EXPECT_EQ(status, talvo::kStatusOk);
      break;
    }
    EXPECT_EQ(status, talvo::kStatusIndexMemory) << n;
    // A failure at the top leaves the deeper level sorted; no child is lost.
    EXPECT_EQ(children(root).size(), 2u) << n;
    EXPECT_EQ(children(top[0]).size(), 2u) << n;
    // Only the very first allocation is known to fail before any change, so only then must the
    // snapshot match exactly.
    if (n == 1) {
      EXPECT_EQ(json(), before);
    }
  }
  // The last, unfailed run leaves both levels sorted.
  EXPECT_EQ(children(root), (Names{"a", "b"}));
  EXPECT_EQ(children(top[0]), (Names{"x", "y"}));
}

TEST_F(SorterTest, ASelectionIsSortedAmongItselfUnderItsParentOrAtTheTopLevel) {
  host::BaseObject* root = add(nullptr, {"root"})[0];
  const auto kids = add(root, {"d", "keep", "b", "n!", "c"});
  const auto top = add(nullptr, {"z", "y", "x"});
  talvo::Sorter sorter(document_, false);
  const std::vector<host::BaseObject*> under = {kids[4], kids[0], kids[3], kids[2]};
  // The selection is passed in scrambled order; the unselected "keep" and the no-sort "n" stay in
  // front, and b, c, d follow sorted.
  EXPECT_EQ(sorter.sortSelection(under.data(), int32_t(under.size()), false), talvo::kStatusOk);
  EXPECT_EQ(children(root), (Names{"keep", "n", "b", "c", "d"}));

  const std::vector<host::BaseObject*> atTop = {top[0], top[2]};
  // Selecting z and x at the top level leaves root and y in front and sorts x before z after them.
  EXPECT_EQ(sorter.sortSelection(atTop.data(), int32_t(atTop.size()), false), talvo::kStatusOk);
  EXPECT_EQ(names(document_->getFirstObject()), (Names{"root", "y", "x", "z"}));

  // Different parents: nothing moves, whichever comes first.
  const host::Json before = json();
  const std::vector<host::BaseObject*> mixed[] = {{kids[2], kids[0], top[1]}, {top[1], kids[0]}};
  for (const auto& selection : mixed) {
    EXPECT_EQ(sorter.sortSelection(selection.data(), int32_t(selection.size()), true), talvo::kStatusSortParents);
    EXPECT_EQ(json(), before);
  }
}

// Adds the registered sorter command on top of the sorting fixture.
class SorterCommand : public SorterTest {
 protected:
  void SetUp() override {
    SorterTest::SetUp();
    // The built plug-in folder holds the command's icon.
    host::app::setPluginFolder(host::Filename(TALVO_BINARY_DIR "/plugins/TALVO_import_r16"));
    ASSERT_TRUE(talvo::registerSorterCommand());
    plugin_ = host::findPlugin(talvo::kCommandSorter, host::kPluginCommand);
    ASSERT_NE(plugin_, nullptr);
  }
  const host::BasePlugin* plugin_ = nullptr;
};

TEST_F(SorterCommand, IsRegisteredAndEnabledOnlyWithASelection) {
  EXPECT_EQ(plugin_->info, host::kPluginHide);
  EXPECT_EQ(plugin_->name, host::loadString(18000));
  EXPECT_EQ(plugin_->help, host::loadString(18001));
  EXPECT_NE(plugin_->icon, nullptr);

  host::BaseObject* root = add(nullptr, {"root"})[0];
  const auto kids = add(root, {"b", "a"});
  // Nothing is selected yet, and a null document also gives state 0.
  EXPECT_EQ(plugin_->command->getState(document_), 0);
  EXPECT_EQ(plugin_->command->getState(nullptr), 0);
  kids[1]->setSelected(true);  // a selected descendant enables it too
  EXPECT_EQ(plugin_->command->getState(document_), host::kCommandEnabled);
  // Running the command without a document reports failure.
  EXPECT_FALSE(host::executeCommand(plugin_, nullptr));
}

TEST_F(SorterCommand, SortsBelowTheSelectionAndUndoGivesBackTheDocumentExactly) {
  host::BaseObject* a = add(nullptr, {"house"})[0];
  const auto as = add(a, {"z", "y", "x"});
  add(as[0], {"3", "1", "2"});
  add(as[2], {"b", "a"});
  host::BaseObject* b = add(nullptr, {"garage"})[0];
  add(b, {"q", "p"});
  const auto top = add(nullptr, {"w", "v"});
  a->setSelected(true);
  // The selected roots are house, garage and v, so the top level becomes w, then garage, house, v
  // sorted, and every level below each selected root is sorted.
  as[0]->setSelected(true);  // below a selected object: not a selection of its own
  b->setSelected(true);
  top[1]->setSelected(true);
  const host::Json before = json();

  EXPECT_TRUE(host::executeCommand(plugin_, document_));
  EXPECT_EQ(names(document_->getFirstObject()), (Names{"w", "garage", "house", "v"}));
  EXPECT_EQ(children(a), (Names{"x", "y", "z"}));
  EXPECT_EQ(children(as[0]), (Names{"1", "2", "3"}));
  EXPECT_EQ(children(as[2]), (Names{"a", "b"}));
  EXPECT_EQ(children(b), (Names{"p", "q"}));
  EXPECT_TRUE(host::app::shownBoxes().empty());
  // The whole command makes one undo group and sends one document update, and the mouse pointer
  // ends back at normal.
  EXPECT_EQ(document_->undoGroupCount(), 1);
  EXPECT_EQ(document_->messageCount(host::kMessageDocumentUpdate), 1);
  EXPECT_EQ(host::app::mousePointer(), host::kPointerNormal);

  EXPECT_TRUE(document_->doUndo());
  EXPECT_EQ(json(), before);
}

// The selection spans two parents, so sorting it fails with kStatusSortParents. Each selected
// subtree is still sorted, while root, which is not selected, keeps k before j.
TEST_F(SorterCommand, AnErrorOfTheSelectionIsShownAndTheSubtreesAreSortedAllTheSame) {
  host::BaseObject* root = add(nullptr, {"root"})[0];
  const auto kids = add(root, {"k", "j"});
  add(kids[0], {"2", "1"});
  host::BaseObject* other = add(nullptr, {"other"})[0];
  kids[0]->setSelected(true);
  other->setSelected(true);
  EXPECT_TRUE(host::executeCommand(plugin_, document_));
  EXPECT_EQ(children(kids[0]), (Names{"1", "2"}));
  EXPECT_EQ(children(root), (Names{"k", "j"}));
  ASSERT_EQ(host::app::shownBoxes().size(), 1u);
  // The error appears as one OK box with an exclamation icon, holding the status's resource
  // string.
  EXPECT_EQ(host::app::shownBoxes()[0].style, host::kIconExclamation + host::kBoxOk);
  EXPECT_EQ(host::app::shownBoxes()[0].text, host::loadString(talvo::kStatusSortParents));
}

}  // namespace
