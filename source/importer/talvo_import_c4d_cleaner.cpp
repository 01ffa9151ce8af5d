#include "talvo_import_c4d_cleaner.h"

#include <algorithm>

#include "host/scene.h"
#include "host/ui.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_guard.h"
#include "talvo_import_c4d_register.h"
#include "talvo_import_c4d_status.h"
#include "talvo_import_c4d_tag_noupdate.h"
#include "talvo_import_c4d_tag_null.h"

namespace talvo {
namespace {

// The object that follows the subtree of `object` in a depth-first walk of the subtree of
// `top`; nullptr at the end of that subtree. With `top` nullptr the walk goes on over the
// next objects of the top level, so from a document's first object it covers the whole
// document.
template <class Object>
Object* nextAfterSubtree(Object* object, const host::BaseObject* top) {
  for (Object* o = object; o && o != top; o = o->getUp()) {
    if (Object* next = o->getNext()) return next;
  }
  return nullptr;
}

// The object after `object` in that walk.
template <class Object>
Object* nextInWalk(Object* object, const host::BaseObject* top) {
  if (Object* down = object->getDown()) return down;
  return nextAfterSubtree(object, top);
}

// The identity of the object a target tag's link names; 0 for none.
uint64_t targetOf(const host::BaseTag* tag) {
  const host::HostValue* value = tag->getData().getValue(host::kTargetTagLink);
  const auto* link = value ? dynamic_cast<const host::ObjectLink*>(value->getCustom()) : nullptr;
  return link ? link->target : 0;
}

bool hasSelectedObject(const host::BaseDocument* document) {
  for (const host::BaseObject* o = document->getFirstObject(); o; o = nextInWalk(o, nullptr))
    if (o->isSelected()) return true;
  return false;
}

}  // namespace

bool Cleaner::holdsNoGeometry(const host::BaseObject* object) {
  if (!object || object->getType() != host::kObjectPolygon) return false;
  const host::BaseTag* points = object->getTag(host::kTagPoint);
  const host::BaseTag* polygons = object->getTag(host::kTagPolygon);
  return (!points || points->points().empty()) && (!polygons || polygons->polygons().empty());
}

// Lists the targets of every target tag in the document of `object` or, for a tree in
// no document, in the tree `object` belongs to: a light may sit outside the cleaned
// subtree and still look at a null inside it.
int32_t Cleaner::collectTargets(const host::BaseObject* object) {
  if (targetsListed_) return kStatusOk;
  const host::BaseObject* first = nullptr;
  const host::BaseObject* top = nullptr;
  if (const host::BaseDocument* owner = object->getDocument()) {
    first = owner->getFirstObject();
  } else {
    for (top = object; top->getUp();) top = top->getUp();
    first = top;
  }
  for (const host::BaseObject* o = first; o; o = nextInWalk(o, top)) {
    for (const host::BaseTag* tag : o->tags()) {
      if (tag->getType() != host::kTagTarget) continue;
      const uint64_t target = targetOf(tag);
      if (target == 0) continue;
      uint64_t* slot = targets_.append();
      if (!slot) return kStatusIndexMemory;
      *slot = target;
    }
  }
  std::sort(targets_.begin(), targets_.end());
  targetsListed_ = true;
  return kStatusOk;
}

bool Cleaner::isTarget(const host::BaseObject* object) const {
  return std::binary_search(targets_.begin(), targets_.end(), object->getId());
}

bool Cleaner::deleteObject(host::BaseObject* object, bool recordUndo) {
  // The undo step keeps a copy of the object; without it the object stays.
  if (recordUndo && (!document || !document->addUndo(host::kUndoDelete, object))) return false;
  object->remove();
  host::BaseObject::free(object);
  return true;
}

int32_t Cleaner::cleanHierarchy(host::BaseObject* object, bool onlyImportedObjects, bool removeEmptyPolygons,
                                bool recordUndo) {
  if (!object) return kStatusOk;
  if (const int32_t rc = collectTargets(object); rc != kStatusOk) return rc;
  return cleanObject(object, Flags{onlyImportedObjects, removeEmptyPolygons, recordUndo});
}

int32_t Cleaner::cleanObject(host::BaseObject* object, const Flags& flags) {
  for (host::BaseObject* child = object->getDown(); child;) {
    host::BaseObject* next = child->getNext();
    if (const int32_t rc = cleanObject(child, flags); rc != kStatusOk) return rc;
    child = next;
  }
  const int32_t type = object->getType();
  if (type == host::kObjectPolygon) {
    if (!object->getDown() && flags.removeEmptyPolygons && holdsNoGeometry(object)) {
      if (!deleteObject(object, flags.recordUndo)) return kStatusIndexMemory;
      ++removedPolygonObjects;
    } else {
      // Every polygon object that stays is one the optimizing step treats.
      ++keptPolygonObjects;
    }
    return kStatusOk;
  }
  if (type != host::kObjectNull || object->getDown()) return kStatusOk;
  if (flags.onlyImportedObjects && !object->getTag(kTagNewNull)) return kStatusOk;
  if (isTarget(object)) return kStatusOk;
  if (!deleteObject(object, flags.recordUndo)) return kStatusIndexMemory;
  ++removedNulls;
  return kStatusOk;
}

void Cleaner::removeEmptyPolygonObjects(host::BaseObject* object) {
  if (!object) return;
  for (host::BaseObject* child = object->getDown(); child;) {
    host::BaseObject* next = child->getNext();
    removeEmptyPolygonObjects(child);
    // One that still holds objects would take them along.
    if (!child->getDown() && holdsNoGeometry(child)) {
      child->remove();
      host::BaseObject::free(child);
      ++removedPolygonObjects;
    }
    child = next;
  }
}

int32_t Cleaner::clearForUpdate(host::BaseObject* root, bool recordUndo) {
  return root ? clearBelow(root, recordUndo) : kStatusOk;
}

int32_t Cleaner::clearBelow(host::BaseObject* object, bool recordUndo) {
  for (host::BaseObject* child = object->getDown(); child;) {
    host::BaseObject* next = child->getNext();
    if (child->getTag(kTagNoUpdate)) {
      child = next;
      continue;
    }
    if (const int32_t rc = clearBelow(child, recordUndo); rc != kStatusOk) return rc;
    if (host::PolygonObject* polygonObject = host::toPolygonObject(child)) {
      if (recordUndo && (!document || !document->addUndo(host::kUndoChange, child))) return kStatusIndexMemory;
      if (!polygonObject->resizeObject(0, 0)) return kStatusIndexMemory;
      child->message(host::kMessageUpdate);
      ++emptiedPolygonObjects;
    } else if (child->getType() != host::kObjectNull && !child->getDown()) {
      // An object that still holds something (a protected object, a null) stays, so that
      // the deletion does not take that along.
      if (!deleteObject(child, recordUndo)) return kStatusIndexMemory;
      ++clearedObjects;
    }
    child = next;
  }
  return kStatusOk;
}

void Cleaner::removeNewNullTags(host::BaseObject* object) {
  for (host::BaseObject* o = object; o; o = nextInWalk(o, object)) {
    while (o->getTag(kTagNewNull)) o->killTag(kTagNewNull);
  }
}

bool cCommandCleaner::execute(host::BaseDocument* document) {
  return guardEntry("cleaner command", false, [&] {
    if (!document) return false;
    if (!hasSelectedObject(document)) return true;

    host::prepareDocumentChanges();
    host::setMousePointer(host::kPointerBusy);
    document->startUndo();
    Cleaner cleaner(document);
    int32_t rc = kStatusOk;
    // The top-most object of each selected chain, in the document's order. Cleaning one
    // changes only its own subtree, so the object after that subtree stays where it is.
    for (host::BaseObject* o = document->getFirstObject(); o && rc == kStatusOk;) {
      if (!o->isSelected()) {
        o = nextInWalk(o, nullptr);
        continue;
      }
      host::BaseObject* next = nextAfterSubtree(o, nullptr);
      rc = cleaner.cleanHierarchy(o, false, true, true);
      o = next;
    }
    if (cleaner.removedNulls != 0 || cleaner.removedPolygonObjects != 0) {
      document->message(host::kMessageDocumentUpdate);
      host::eventAdd();
    }
    host::setMousePointer(host::kPointerNormal);
    printLine("%s", kBlockLine);
    printLine("Removed empty Null Objects:   %d", cleaner.removedNulls);
    printLine("%s", kBlockLine);
    document->endUndo();
    return rc == kStatusOk;
  });
}

int32_t cCommandCleaner::getState(host::BaseDocument* document) {
  return document && hasSelectedObject(document) ? host::kCommandEnabled : 0;
}

bool registerCleanerCommand() {
  return registerCommand<cCommandCleaner>({.id = kCommandCleaner,
                                           .name = {19000, "IDS_CLEANERNAME"},
                                           .help = {19001, "IDS_CLEANERSTATUS"},
                                           .iconFile = "Talvo_delnull.tif"});
}

}  // namespace talvo
