/*
 * Implements the object helpers the builders share, reading the loader's scene centre and elements
 * and the import options. Every new object comes from the private create, which allocates it,
 * names it, optionally adds the new-null tag and inserts it into the target document. The
 * findOrCreate variants differ only in when they first search the parent's direct children by
 * name. Lock tests walk up the hierarchy and stop at an import root. Placement derives position,
 * heading and scale from an element record, shifted by the scene centre or the origin offset as
 * the options ask.
 */
#include "talvo_import_c4d_objects.h"

#include <cmath>

#include "host/scene.h"
#include "talvo_import_c4d_loader.h"
#include "talvo_import_c4d_options.h"
#include "talvo_import_c4d_status.h"
#include "talvo_import_c4d_tag_nosort.h"
#include "talvo_import_c4d_tag_noupdate.h"
#include "talvo_import_c4d_tag_null.h"
#include "talvo_import_c4d_tag_talvo.h"

namespace talvo {

ObjectTools::ObjectTools(const SceneLoader& loader, const ImportOptions& options)
    : loader_(loader), options_(options) {}

host::BaseObject* findDirectChild(const host::BaseObject* parent, std::string_view name, int32_t type,
                                  ChildTest accept) {
  for (host::BaseObject* c = parent ? parent->getDown() : nullptr; c; c = c->getNext())
    if (c->getType() == type && c->getName() == name && (!accept || accept(c))) return c;
  return nullptr;
}

host::Vector elementScale(const ElementRecord& e) {
  // The record's second and third axes swap places in host axes. Size {2,3,4} over base {1,1,2}
  // gives (2, 2, 3).
  auto ratio = [](double size, double base) { return base != 0.0 ? size / base : 1.0; };
  return {ratio(e.size[0], e.baseSize[0]), ratio(e.size[2], e.baseSize[2]), ratio(e.size[1], e.baseSize[1])};
}

// Cosine and sine of the negated angle are computed once, so toFrame only multiplies.
ElementFrame::ElementFrame(const ElementRecord& e, bool isBase)
    : origin_{e.position[0], e.position[1], e.position[2]},
      scale_(elementScale(e)),
      cosine_(std::cos(-e.angle)),
      sine_(std::sin(-e.angle)) {
  // Mirroring applies to the base frame only, and before the zero test, so a mirrored axis of size
  // 0 still becomes 1.
  if (isBase && e.mirrored) scale_.x = -scale_.x;
  for (double* axis : {&scale_.x, &scale_.y, &scale_.z})
    if (*axis == 0.0) *axis = 1.0;
}

// Requires options_.targetDocument to be set, since it is used without a check. When the tag
// cannot be made, the object is freed before insertion, so no half-built object reaches the
// document.
host::BaseObject* ObjectTools::create(const host::String& name, host::BaseObject* parent, int32_t type, bool tagIt) {
  host::BaseObject* object = host::BaseObject::alloc(type);
  if (!object) return nullptr;
  object->setName(name);
  if (tagIt && !object->makeTag(kTagNewNull)) {
    host::BaseObject::free(object);
    return nullptr;
  }
  options_.targetDocument->insertObject(object, parent, nullptr);
  return object;
}

host::BaseObject* ObjectTools::findOrCreateNull(const host::String& name, host::BaseObject* parent) {
  // Searching during the instance pass as well lets later passes reuse the grouping nulls already
  // made under the same parent.
  if (options_.importMode == kImportUpdate || options_.instancePass) {
    if (host::BaseObject* found = findDirectChild(parent, name, host::kObjectNull)) return found;
  }
  return create(name, parent, host::kObjectNull, true);
}

host::BaseObject* ObjectTools::findOrCreateNullAlways(const host::String& name, host::BaseObject* parent) {
  if (host::BaseObject* found = findDirectChild(parent, name, host::kObjectNull)) return found;
  return create(name, parent, host::kObjectNull, true);
}

host::BaseObject* ObjectTools::findOrCreateObject(const host::String& name, host::BaseObject* parent, int32_t type,
                                                  bool tagIt) {
  if (options_.importMode == kImportUpdate) {
    if (host::BaseObject* found = findDirectChild(parent, name, type)) return found;
  }
  return create(name, parent, type, tagIt);
}

host::BaseObject* ObjectTools::findOrCreateTargetNull(const host::String& name, host::BaseObject* parent,
                                                      const host::Vector& position) {
  // Unlike findOrCreateNull, this searches only in update mode, even during the instance pass.
  host::BaseObject* null =
      options_.importMode == kImportUpdate ? findDirectChild(parent, name, host::kObjectNull) : nullptr;
  if (!null) null = create(name, parent, host::kObjectNull, true);
  if (!null) return nullptr;
  host::Vector p = position;
  // Only centerAtOrigin shifts here; placeFromElement also shifts under needsShift.
  if (options_.centerAtOrigin) {
    p.x -= loader_.center[0];
    p.y -= loader_.center[1];
    p.z -= loader_.center[2];
  }
  null->setRelPos(p);
  return null;
}

bool ObjectTools::isInLockedSubtree(const host::BaseObject* object) const {
  return options_.importMode == kImportUpdate && lockingAncestor(object);
}

// The import-root tag is tested before the no-update tag on the same object, so a root carrying
// both does not lock. For a chain object → group (no-update) → root, the answer is group.
const host::BaseObject* ObjectTools::lockingAncestor(const host::BaseObject* object) {
  for (const host::BaseObject* o = object; o; o = o->getUp()) {
    if (o->getTag(kTagTalvo)) return nullptr;
    if (o->getTag(kTagNoUpdate)) return o;
  }
  return nullptr;
}

bool ObjectTools::hasNoUpdateTag(const host::BaseObject* object) { return object && object->getTag(kTagNoUpdate); }

bool ObjectTools::hasNewNullTag(const host::BaseObject* object) { return object && object->getTag(kTagNewNull); }

int32_t ObjectTools::assignHostLayer(host::BaseObject* object, const host::String& name) {
  host::BaseDocument* document = options_.targetDocument;
  // Without a target document, no layer can be found or made.
  if (!document) return kStatusLayerRoot;
  host::LayerObject* layer = nullptr;
  // The first layer with that exact name is reused, so duplicate names resolve to the earliest
  // one.
  for (host::LayerObject* l : document->layers()) {
    if (l->getName() == name) {
      layer = l;
      break;
    }
  }
  if (!layer) {
    layer = host::LayerObject::alloc();
    if (!layer) return kStatusLayer;
    layer->setName(name);
    // A new layer goes after the document's existing layers, and an undo step is added only when
    // undo is on.
    layer->insertUnderLast(document);
    if (options_.undo) document->addUndo(host::kUndoNew, layer);
  }
  object->setLayerObject(layer);
  return kStatusOk;
}

bool ObjectTools::addNoSortTag(host::BaseObject* object, int32_t value) {
  host::BaseTag* tag = object->getTag(kTagNoSort);
  // An existing tag is reused and its value overwritten, so the object never gets a second no-sort
  // tag.
  if (!tag) tag = object->makeTag(kTagNoSort);
  if (!tag) return false;
  tag->getDataInstance().setInt32(kNoSortKeepOrder, value);
  return true;
}

bool ObjectTools::addNoUpdateTag(host::BaseObject* object) {
  // The short-circuit makes a tag only when none is present.
  return object->getTag(kTagNoUpdate) || object->makeTag(kTagNoUpdate);
}

void ObjectTools::hideObject(host::BaseObject* object) {
  if (object->getEditorMode() != host::kModeOff) object->setEditorMode(host::kModeOff);
  if (object->getRenderMode() != host::kModeOff) object->setRenderMode(host::kModeOff);
}

void ObjectTools::placeFromElement(host::BaseObject* object, int32_t element, bool applyMirror) const {
  // element must be a valid index into loader_.elements; it is not checked.
  const ElementRecord& e = loader_.elements[size_t(element)];
  host::Vector position{e.position[0], e.position[1], e.position[2]};
  // Either flag subtracts the scene centre, so a shifted import stays consistent with
  // shiftByOriginOffset, which adds the offset back later.
  if (options_.centerAtOrigin || options_.needsShift) {
    position.x -= loader_.center[0];
    position.y -= loader_.center[1];
    position.z -= loader_.center[2];
  }
  host::Vector scale = elementScale(e);
  if (applyMirror && e.mirrored) scale.x = -scale.x;
  object->setRelPos(position);
  // The element's angle fills only the first rotation component; the other two are zero.
  object->setRelRot({e.angle, 0.0, 0.0});
  object->setRelScale(scale);
}

void ObjectTools::shiftByOriginOffset(host::BaseObject* object) const {
  if (!options_.needsShift) return;
  host::Vector p = object->getRelPos();
  // The offset is added, the opposite direction to the centre subtraction in placeFromElement.
  p.x += options_.originOffset[0];
  p.y += options_.originOffset[1];
  p.z += options_.originOffset[2];
  object->setRelPos(p);
}

host::String ObjectTools::joinNames(const host::String& prefix, const host::String& name) const {
  // With separatorText "::", prefix "Story 1" and name "Walls" give "Story 1::Walls"; an empty
  // prefix returns "Walls" unchanged.
  return prefix.empty() ? name : prefix + options_.separatorText + name;
}

}  // namespace talvo
