// The sorter: reorders objects of a document's hierarchy by name, and its menu command
// ("Sort Objects"). Objects carrying the no-sort tag keep their place; with the tag's
// parameter 1000 on, their children keep their order too.
//
// Name order: an empty name comes first; otherwise names compare by their 16-bit
// character codes (UTF-16 code units, no case folding, no numeric runs), and a name that
// is a prefix of another comes before it. So "" < "A" < "a" < "b", "Wall10" < "Wall9",
// "Door" < "Door 2".
#pragma once

#include <cstdint>

#include "common/array.h"
#include "host/plugins.h"
#include "host/scene.h"

namespace talvo {

constexpr int32_t kCommandSorter = 1027293;

class Sorter {
 public:
  // With `onlyImportedObjects` only objects carrying the new-null tag are moved.
  Sorter(host::BaseDocument* document, bool onlyImportedObjects);

  // Whether the sorter may move the object: it has no no-sort tag and, when only
  // imported objects are sorted, it has the new-null tag.
  bool isEligible(const host::BaseObject* object) const;

  // Sorts the children of every descendant of `object`, deepest first, then the
  // children of `object`. Stops at the first error: 10005 when the entry memory cannot be
  // had, 10037 when the children changed between counting and collecting.
  [[nodiscard]] int32_t sortTree(host::BaseObject* object);

  // Sorts the direct children of `object`: the ineligible ones stay in their order, the
  // eligible ones follow them sorted by name. Nothing moves when `object` has a no-sort
  // tag with parameter 1000 on, or fewer than two children are eligible.
  [[nodiscard]] int32_t sortChildren(host::BaseObject* object);

  // The collecting and inserting of sortChildren, for children of which `count` were
  // counted as eligible. When the walk finds a different number, every child taken out
  // goes back to its old place and the result is 10037, the children as they were.
  [[nodiscard]] int32_t sortCountedChildren(host::BaseObject* object, int32_t count);

  // Sorts sibling objects among themselves: the eligible ones of `objects` are taken out
  // and appended to their common parent (or the document's top level) sorted by name.
  // 10038 with nothing moved when they do not share one parent; with `recordUndo` a
  // change step is recorded for the parent first. Fewer than two eligible objects: 0.
  [[nodiscard]] int32_t sortSelection(host::BaseObject* const* objects, int32_t count, bool recordUndo);

 private:
  // One object taken out of its parent. Its name is kept as UTF-16 code units in
  // names_, so that comparing costs no decoding.
  struct Entry {
    size_t nameStart;
    int32_t nameLength;
    int32_t position;          // index in collection order
    host::BaseObject* object;
    host::BaseObject* pred;    // the sibling before it when it was taken out
    bool placed;
  };

  // Fresh entry and name memory for `count` objects whose names hold `units` code units.
  [[nodiscard]] bool prepare(int32_t count, size_t units);
  void appendEntry(host::BaseObject* object);
  void sortEntries();
  // Inserts the entries' objects in sorted order after the last child of `parent` (or
  // the last top-level object when parent is nullptr).
  void placeSorted(host::BaseObject* parent);

  host::BaseDocument* document_;
  bool onlyImportedObjects_;
  common::Array<Entry> entries_;
  common::Array<char16_t> names_;
};

class cCommandSorter : public host::CommandData {
 public:
  // Sorts below every selected object and then the selected objects among themselves,
  // in one undo group. Errors are shown in message boxes; the result is true whenever
  // there is a document.
  bool execute(host::BaseDocument* document) override;
  // Enabled while the document has a selected object.
  int32_t getState(host::BaseDocument* document) override;
};

// Registers the command; false (with a console line) when a string is missing.
bool registerSorterCommand();

}  // namespace talvo
