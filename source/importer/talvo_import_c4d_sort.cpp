/*
 * Reorders a host document's objects by name and provides the "Sort Objects" menu command. A
 * Sorter first has prepare() reserve room for a batch of objects. appendEntry() then stores each
 * eligible object as an Entry and writes its name as UTF-16 code units into the shared names_
 * buffer. sortEntries() orders the entries by those units, using collection position to break
 * ties, and placeSorted() appends the objects after whatever stayed under the parent. sortTree()
 * visits children before parents, and sortChildren() and sortSelection() each collect and place
 * one batch. cCommandSorter runs a Sorter over the selection inside one undo group, and getState()
 * enables the command while any object is selected.
 */
#include "talvo_import_c4d_sort.h"

#include <algorithm>
#include <cassert>
#include <string_view>
#include <vector>

#include "host/resource.h"
#include "host/ui.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_guard.h"
#include "talvo_import_c4d_register.h"
#include "talvo_import_c4d_status.h"
#include "talvo_import_c4d_tag_nosort.h"
#include "talvo_import_c4d_tag_null.h"

namespace talvo {
namespace {

// The host's special event that tells the editor objects have moved ('edmv').
constexpr int32_t kEventObjectsMoved = 1701080438;

// UTF-16 code units of a host string, which is always valid UTF-8: one per character,
// two for a character beyond U+FFFF (a four-byte sequence).
size_t utf16Length(std::string_view text) {
  // Counts one unit for every byte that is not a continuation byte (10xxxxxx), then one more for
  // each four-byte lead. So "é" (C3 A9) gives 1 and a character above U+FFFF gives 2.
  size_t units = 0;
  for (const char c : text) {
    const auto byte = uint8_t(c);
    if ((byte & 0xC0) != 0x80) ++units;
    if (byte >= 0xF0) ++units;
  }
  return units;
}

// Writes the UTF-16 code units of `text` to `out`, which has room for utf16Length(text).
void toUtf16(std::string_view text, char16_t* out) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = uint8_t(text[i]);
    // Takes the number of continuation bytes from the lead byte. For example, 0xC3 is below 0xE0,
    // so one byte follows.
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // Keeps only the payload bits of a multi-byte lead: 0x3F >> 1 = 0x1F for two bytes, 0x0F for
    // three and 0x07 for four. For example, 0xC3 & 0x1F = 0x03.
    uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    // Each continuation byte adds its low six bits, and the bound stops at the end of the text.
    // For C3 A9: (0x03 << 6) | 0x29 = 0xE9.
    for (int k = 1; k <= extra && i + k < text.size(); ++k) code = (code << 6) | (uint8_t(text[i + k]) & 0x3F);
    i += size_t(extra) + 1;
    // Splits a code above U+FFFF into a surrogate pair, the high ten bits after 0xD800 and the low
    // ten after 0xDC00. U+1F600 becomes 0xF600, then D83D DE00.
    if (code > 0xFFFF) {
      code -= 0x10000;
      *out++ = char16_t(0xD800 + (code >> 10));
      *out++ = char16_t(0xDC00 + (code & 0x3FF));
    } else {
      *out++ = char16_t(code);
    }
  }
}

// The name order over code units: the first differing unit decides, otherwise the
// shorter name (the prefix, the empty name among them) comes first.
bool unitsBefore(const char16_t* a, size_t aLength, const char16_t* b, size_t bLength) {
  // Example: "Door" against "Door 2" finds no difference in the 4 shared units, so the shorter
  // length decides and "Door" comes first.
  const size_t common = std::min(aLength, bLength);
  for (size_t i = 0; i < common; ++i)
    if (a[i] != b[i]) return a[i] < b[i];
  return aLength < bLength;
}

// Walks the whole hierarchy in pre-order without recursion. It goes down first; otherwise it
// climbs until an ancestor has a next sibling. It stops at the first selected object.
bool anySelected(const host::BaseDocument* document) {
  for (const host::BaseObject* o = document->getFirstObject(); o;) {
    if (o->isSelected()) return true;
    if (const host::BaseObject* down = o->getDown()) {
      o = down;
      continue;
    }
    while (o && !o->getNext()) o = o->getUp();
    if (o) o = o->getNext();
  }
  return false;
}

}  // namespace

Sorter::Sorter(host::BaseDocument* document, bool onlyImportedObjects)
    : document_(document), onlyImportedObjects_(onlyImportedObjects) {}

bool Sorter::isEligible(const host::BaseObject* object) const {
  if (object->getTag(kTagNoSort)) return false;
  return !onlyImportedObjects_ || object->getTag(kTagNewNull);
}

// Releases the previous batch, so every sort starts with empty arrays. appendEntry depends on
// these reservations covering all count entries and all units.
bool Sorter::prepare(int32_t count, size_t units) {
  entries_.release();
  names_.release();
  return entries_.reserve(size_t(count)) && names_.reserve(units);
}

void Sorter::appendEntry(host::BaseObject* object) {
  const host::String& name = object->getName();
  // The name's units go at the end of names_, and nameStart records where they begin.
  const size_t start = names_.size();
  const size_t length = utf16Length(name);
  // prepare() reserved room for every name, so growing cannot fail here.
  const bool grown = names_.resizeUninitialized(start + length);
  assert(grown && "name units beyond the reserved room");
  (void)grown;
  toUtf16(name, names_.data() + start);
  Entry& entry = entries_.appendReserved();
  // The position is the 0-based collection index. pred is the current sibling before the object,
  // taken before the object is removed.
  entry = {start, int32_t(length), int32_t(entries_.size() - 1), object, object->getPred(), false};
}

void Sorter::sortEntries() {
  // Equal names keep their collection order, so that a sort is repeatable.
  const char16_t* names = names_.data();
  // Positions are unique, so no two entries compare equal. This lets std::sort, which is not
  // stable by itself, still give one fixed order.
  std::sort(entries_.begin(), entries_.end(), [names](const Entry& a, const Entry& b) {
    if (unitsBefore(names + a.nameStart, size_t(a.nameLength), names + b.nameStart, size_t(b.nameLength)))
      return true;
    if (unitsBefore(names + b.nameStart, size_t(b.nameLength), names + a.nameStart, size_t(a.nameLength)))
      return false;
    return a.position < b.position;
  });
}

// Each object is appended as the last child (or last top-level object), so the batch ends up in
// sorted order after the objects that were not taken out.
void Sorter::placeSorted(host::BaseObject* parent) {
  for (Entry& entry : entries_) {
    if (parent) {
      entry.object->insertUnderLast(parent);
    } else {
      // With no parent, the last top-level object is found again on every insert because each
      // insert changes it.
      host::BaseObject* last = document_->getFirstObject();
      while (last && last->getNext()) last = last->getNext();
      document_->insertObject(entry.object, nullptr, last);
    }
    entry.placed = true;
    host::eventAdd();
  }
}

// Sorts the children's subtrees before this object's own children, and returns the first status
// that is not kStatusOk.
int32_t Sorter::sortTree(host::BaseObject* object) {
  for (host::BaseObject* child = object->getDown(); child; child = child->getNext())
    if (const int32_t rc = sortTree(child); rc != kStatusOk) return rc;
  return sortChildren(object);
}

int32_t Sorter::sortChildren(host::BaseObject* object) {
  // When the tag's data does not hold the parameter, the default of true keeps the order.
  if (const host::BaseTag* tag = object->getTag(kTagNoSort); tag && tag->getData().getBool(kNoSortKeepOrder, true))
    return kStatusOk;
  int32_t count = 0;
  for (const host::BaseObject* child = object->getDown(); child; child = child->getNext())
    count += isEligible(child) ? 1 : 0;
  // Zero or one eligible child leaves nothing to reorder.
  if (count < 2) return kStatusOk;
  return sortCountedChildren(object, count);
}

int32_t Sorter::sortCountedChildren(host::BaseObject* object, int32_t count) {
  size_t units = 0;
  for (const host::BaseObject* child = object->getDown(); child; child = child->getNext())
    if (isEligible(child)) units += utf16Length(child->getName());
  // The units are summed over the same eligible children that were counted, so prepare reserves
  // exactly what appendEntry will write.
  if (count < 0 || !prepare(count, units)) return kStatusIndexMemory;

  bool more = false;
  for (host::BaseObject* child = object->getDown(); child;) {
    // The next sibling is read before remove(), because removing the child unlinks it from the
    // sibling chain.
    host::BaseObject* next = child->getNext();
    if (isEligible(child)) {
      // An eligible child beyond the counted number stops collection instead of overflowing the
      // reserved entries.
      if (entries_.size() == size_t(count)) {
        more = true;
        break;
      }
      appendEntry(child);
      child->remove();
    }
    child = next;
  }
  if (more || entries_.size() != size_t(count)) {
    // Back where they were, the last taken first, so each finds the sibling it followed.
    for (size_t i = entries_.size(); i-- > 0;) {
      Entry& entry = entries_[i];
      // An entry with no predecessor was the first child, so it goes back directly under `object`.
      if (entry.pred)
        entry.object->insertAfter(entry.pred);
      else
        entry.object->insertUnder(object);
      entry.placed = true;
    }
    return kStatusSortCollect;
  }

  sortEntries();
  placeSorted(object);
  return kStatusOk;
}

int32_t Sorter::sortSelection(host::BaseObject* const* objects, int32_t count, bool recordUndo) {
  if (count < 2) return kStatusOk;
  size_t units = 0;
  // Units are summed over every object, not only eligible ones, so the reservation is an upper
  // bound for appendEntry.
  for (int32_t i = 0; i < count; ++i) units += utf16Length(objects[i]->getName());
  if (!prepare(count, units)) return kStatusIndexMemory;

  host::BaseObject* parent = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    host::BaseObject* object = objects[i];
    if (!isEligible(object)) continue;
    // The parent of the first eligible object fixes the parent for the whole batch. A mismatch
    // returns before any object has been removed.
    if (entries_.empty())
      parent = object->getUp();
    else if (object->getUp() != parent)
      return kStatusSortParents;
    appendEntry(object);
  }
  if (entries_.size() < 2) return kStatusOk;

  // The undo step goes on the parent, and only when there is one. Top-level objects have no parent
  // to record.
  if (recordUndo && parent) document_->addUndo(host::kUndoChange, parent);
  // Every object is removed before sorting, so placeSorted appends them after the siblings that
  // were left.
  for (Entry& entry : entries_) entry.object->remove();
  sortEntries();
  placeSorted(parent);
  return kStatusOk;
}

bool cCommandSorter::execute(host::BaseDocument* document) {
  return guardEntry("sorter command", false, [&] {
    if (!document) return false;
    host::prepareDocumentChanges();
    const std::vector<host::BaseObject*> selection = document->selectedObjects();
    if (selection.empty()) return true;

    host::setMousePointer(host::kPointerBusy);
    document->startUndo();
    Sorter sorter(document, false);
    // An undo change is recorded for each selected object before its subtree is sorted. After an
    // error is shown, the loop continues with the next selected object.
    for (host::BaseObject* object : selection) {
      document->addUndo(host::kUndoChange, object);
      if (const int32_t rc = sorter.sortTree(object); rc != kStatusOk)
        showStop(host::loadString(statusMessageId(rc)));
    }
    // Sorting the selected objects among themselves only makes sense for two or more. A failure
    // here, such as different parents, is only a warning.
    if (selection.size() > 1) {
      if (const int32_t rc = sorter.sortSelection(selection.data(), int32_t(selection.size()), true);
          rc != kStatusOk)
        showWarning(host::loadString(statusMessageId(rc)));
    }
    host::specialEventAdd(kEventObjectsMoved);
    document->message(host::kMessageDocumentUpdate);
    host::eventAdd();
    host::setMousePointer(host::kPointerNormal);
    document->endUndo();
    return true;
  });
}

// Returns kCommandEnabled while some object is selected, and 0 when there is no document or no
// selection.
int32_t cCommandSorter::getState(host::BaseDocument* document) {
  return guardEntry("sorter command", int32_t(0),
                    [&] { return document && anySelected(document) ? host::kCommandEnabled : 0; });
}

bool registerSorterCommand() {
  return registerCommand<cCommandSorter>({.id = kCommandSorter,
                                          .name = {18000, "IDS_SORTERNAME"},
                                          .help = {18001, "IDS_SORTERSTATUS"},
                                          .iconFile = "Talvo_sort.tif"});
}

}  // namespace talvo
