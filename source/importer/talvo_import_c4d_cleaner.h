// The cleaner: removes null objects without children and polygon objects without
// geometry, empties an earlier import before an update, and takes the new-null tags off
// an imported tree. The import run uses it between its phases; the menu command
// ("Remove Empty Nulls") cleans below the selected objects with undo.
//
// A null that a target tag links to (a light's or camera's target) is never empty: it
// carries the direction its object looks in.
#pragma once

#include <cstdint>

#include "common/array.h"
#include "host/plugins.h"

namespace host {
class BaseDocument;
class BaseObject;
}  // namespace host

namespace talvo {

constexpr int32_t kCommandCleaner = 1027292;

class Cleaner {
 public:
  explicit Cleaner(host::BaseDocument* document = nullptr) : document(document) {}

  // Post-order cleaning below and including `object`: children first (the next sibling
  // is taken before a child is cleaned), then the object itself when no child is left.
  // A null goes unless `onlyImportedObjects` is set and it carries no new-null tag; a
  // polygon object without geometry goes when `removeEmptyPolygons` is set, otherwise it
  // counts as kept, as does every polygon object that stays. With `recordUndo` each
  // deletion is recorded in `document` first; a deletion whose undo step cannot be had is
  // not made and ends the cleaning with kStatusIndexMemory, as does a failure to list the
  // target links. The links are listed once, at the first cleaning of this cleaner: a
  // later deletion can only take links away, so the list keeps at most a null too many.
  [[nodiscard]] int32_t cleanHierarchy(host::BaseObject* object, bool onlyImportedObjects, bool removeEmptyPolygons,
                                       bool recordUndo);

  // Removes, anywhere below `object`, the polygon objects without geometry; no undo.
  void removeEmptyPolygonObjects(host::BaseObject* object);

  // Empties the tree below `root` before an update rebuilds it. A child with a no-update
  // tag is skipped with everything below it. Every other object, after its subtree: a
  // polygon object keeps its place, name and tags and loses its points and polygons; a
  // null stays; any other object is deleted when nothing stayed below it (so that a
  // protected object under it survives). The root itself never changes. With
  // `recordUndo` a change is recorded before a polygon object is emptied and a deletion
  // before an object goes; a step that cannot be had stops the clearing with
  // kStatusIndexMemory and leaves that object as it was.
  [[nodiscard]] int32_t clearForUpdate(host::BaseObject* root, bool recordUndo);

  // Removes the new-null tag from `object` and every descendant.
  static void removeNewNullTags(host::BaseObject* object);

  // A polygon object without points and polygons (or without the tags that hold them).
  static bool holdsNoGeometry(const host::BaseObject* object);

  host::BaseDocument* document;  // receives the undo steps
  int32_t clearedObjects = 0;         // deleted while clearing an earlier import
  int32_t emptiedPolygonObjects = 0;  // emptied while clearing an earlier import
  int32_t removedPolygonObjects = 0;  // removed for holding no geometry
  int32_t removedNulls = 0;           // removed for having no children
  int32_t keptPolygonObjects = 0;     // seen and kept by the hierarchy cleaning

 private:
  struct Flags {
    bool onlyImportedObjects;
    bool removeEmptyPolygons;
    bool recordUndo;
  };
  [[nodiscard]] int32_t collectTargets(const host::BaseObject* object);
  [[nodiscard]] int32_t cleanObject(host::BaseObject* object, const Flags& flags);
  [[nodiscard]] int32_t clearBelow(host::BaseObject* object, bool recordUndo);
  [[nodiscard]] bool deleteObject(host::BaseObject* object, bool recordUndo);
  bool isTarget(const host::BaseObject* object) const;

  // Identities of the objects that target tags link to, sorted.
  common::Array<uint64_t> targets_;
  bool targetsListed_ = false;
};

class cCommandCleaner : public host::CommandData {
 public:
  // Cleans below and including each selected object, in one undo group, and prints the
  // number of removed nulls. False without a document or when memory for an undo step
  // ran out; what was removed until then stays removed and is in the undo group.
  bool execute(host::BaseDocument* document) override;
  // Enabled while the document has a selected object.
  int32_t getState(host::BaseDocument* document) override;
};

// Registers the command; false (with a console line) when a string is missing.
bool registerCleanerCommand();

}  // namespace talvo
