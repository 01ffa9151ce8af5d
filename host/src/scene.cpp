/*
 * Builds the in-memory scene. Objects sit in doubly linked sibling lists, either under a parent or
 * at a document's top level. Tags, layers and materials are kept in vectors, and documents are
 * kept in the global state's list. Every kind takes its identity from one shared counter. Links
 * store only such identities and are resolved each time by searching the document, so a deleted
 * target simply stops being found. SceneAccess clones objects and tags, can keep their identities,
 * and can move the counter past loaded identities.
 */
#include "host/scene.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "host/material.h"
#include "host/memory.h"
#include "host/modeling.h"
#include "host/plugins.h"
#include "scene_access.h"
#include "state.h"

namespace host {
namespace {

// The counter starts at 1, so identity 0 is never handed out; links and findMaterial use 0 to mean
// "no target".
std::atomic<uint64_t> gNextId{1};
// Post-increment on the atomic returns the old value, so concurrent callers still get distinct
// identities.
uint64_t newId() { return gNextId++; }

}  // namespace

// A nullptr result marks a type as not built in; BaseTag::alloc relies on this to decide whether
// to look the type up as a plug-in.
const char* builtInObjectName(int32_t type) {
  switch (type) {
    case kObjectPolygon: return "Polygon";
    case kObjectLight: return "Light";
    case kObjectCamera: return "Camera";
    case kObjectInstance: return "Instance";
    case kObjectNull: return "Null";
    default: return nullptr;
  }
}

const char* builtInTagName(int32_t type) {
  switch (type) {
    case kTagPoint: return "Point";
    case kTagPolygon: return "Polygon";
    case kTagPhong: return "Phong";
    case kTagTexture: return "Texture";
    case kTagUvw: return "UVW";
    case kTagTarget: return "Target";
    case kTagNormal: return "Normal";
    default: return nullptr;
  }
}

// The static_cast requires `other` to be a UnitScaleData; callers must compare values of the same
// custom type.
bool UnitScaleData::equals(const CustomData& other) const {
  const auto& o = static_cast<const UnitScaleData&>(other);
  return scale == o.scale && unit == o.unit;
}

bool ObjectLink::equals(const CustomData& other) const {
  return target == static_cast<const ObjectLink&>(other).target;
}

// Only the identity is stored, so a freed object leaves no dangling pointer; a null target is
// stored as 0.
HostValue linkValue(const BaseObject* target) {
  return HostValue::custom(std::make_unique<ObjectLink>(target ? target->getId() : 0));
}

// Walks the whole document tree, so the cost grows with the object count. Returns nullptr for a
// value that is not an ObjectLink, for target 0, for no document, or for an object no longer in
// that document.
BaseObject* linkedObject(const HostValue& value, const BaseDocument* document) {
  const auto* link = dynamic_cast<const ObjectLink*>(value.getCustom());
  if (!link || link->target == 0 || !document) return nullptr;
  return document->findObject(link->target);
}

HostValue documentLinkValue(const BaseDocument* target) {
  return HostValue::custom(std::make_unique<ObjectLink>(target ? target->getId() : 0));
}

// Only documents in the global list (see insertBaseDocument) can be resolved.
BaseDocument* linkedDocument(const HostValue& value) {
  const auto* link = dynamic_cast<const ObjectLink*>(value.getCustom());
  if (!link || link->target == 0) return nullptr;
  for (BaseDocument* d : state().documentList)
    if (d->getId() == link->target) return d;
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Tags

BaseTag::BaseTag(int32_t type) : type_(type), id_(newId()) {
  // A plug-in tag starts unnamed here; alloc then gives it the plug-in's name.
  if (const char* name = builtInTagName(type)) name_ = name;
}

BaseTag::~BaseTag() = default;

// Any type without a built-in name is treated as a tag plug-in. The plug-in must have an allocator
// whose result is a TagData, or alloc returns nullptr. The node data is made before the tag, so
// these failures leave nothing to delete.
BaseTag* BaseTag::alloc(int32_t type) {
  std::shared_ptr<TagData> nodeData;
  String name;
  if (!builtInTagName(type)) {
    const BasePlugin* plugin = findPlugin(type, kPluginTag);
    if (!plugin || !plugin->allocator) return nullptr;
    nodeData.reset(dynamic_cast<TagData*>(plugin->allocator()));
    if (!nodeData) return nullptr;
    name = plugin->name;
  }
  BaseTag* tag = newObject<BaseTag>(type);
  if (!tag) return nullptr;
  if (type == kTagTexture) {
    // A new texture tag projects one tile per unit of its projection (6: UVW mapping).
    tag->data_.setReal(kTextureTagLengthX, 1.0);
    tag->data_.setReal(kTextureTagLengthY, 1.0);
    tag->data_.setInt32(kTextureTagProjection, 6);
  }
  if (nodeData) {
    tag->nodeData_ = std::move(nodeData);
    tag->name_ = name;
    // init runs last, so it sees the texture defaults and can override them.
    tag->nodeData_->init(tag->data_);
  }
  return tag;
}

void BaseTag::free(BaseTag*& tag) {
  if (!tag) return;
  tag->remove();
  deleteObject(tag);
}

// Linear search in the owning object's tag vector; nullptr when the tag is detached or last.
BaseTag* BaseTag::getNext() const {
  if (!object_) return nullptr;
  const auto& tags = object_->tags_;
  auto it = std::find(tags.begin(), tags.end(), this);
  return it != tags.end() && it + 1 != tags.end() ? *(it + 1) : nullptr;
}

BaseTag* BaseTag::getPred() const {
  if (!object_) return nullptr;
  const auto& tags = object_->tags_;
  auto it = std::find(tags.begin(), tags.end(), this);
  return it != tags.end() && it != tags.begin() ? *(it - 1) : nullptr;
}

void BaseTag::remove() {
  if (!object_) return;
  auto& tags = object_->tags_;
  tags.erase(std::remove(tags.begin(), tags.end(), this), tags.end());
  object_ = nullptr;
}

// Only update messages are counted; every other id is ignored.
void BaseTag::message(int32_t id) {
  if (id == kMessageUpdate) ++updates_;
}

// The copy gets a fresh identity (keepIds false) and has no owning object.
BaseTag* BaseTag::clone() const {
  BaseTag* copy = SceneAccess::cloneTag(*this, false);
  return copy;
}

// ---------------------------------------------------------------------------------------
// Objects

BaseObject::BaseObject(int32_t type) : type_(type), id_(newId()) {
  if (const char* name = builtInObjectName(type)) name_ = name;
}

// Each tag's back pointer is cleared before deletion. Each child's `next_` is read before the
// child is deleted, and each child's destructor in turn deletes its own tags and subtree.
BaseObject::~BaseObject() {
  for (BaseTag* tag : tags_) {
    tag->object_ = nullptr;
    deleteObject(tag);
  }
  tags_.clear();
  for (BaseObject* child = down_; child;) {
    BaseObject* next = child->next_;
    child->parent_ = nullptr;
    deleteObject(child);
    child = next;
  }
}

PolygonObject::PolygonObject() : BaseObject(kObjectPolygon) {}

// Only the five built-in object types can be made here; any other type returns nullptr.
BaseObject* BaseObject::alloc(int32_t type) {
  BaseObject* object = nullptr;
  switch (type) {
    case kObjectPolygon: {
      PolygonObject* polygon = newObject<PolygonObject>();
      if (!polygon) return nullptr;
      // The geometry lives in two tags of the object's own.
      BaseTag* points = BaseTag::alloc(kTagPoint);
      // The polygon tag is tried only if the point tag was made. On failure both are released, and
      // freeing a null points tag does nothing.
      BaseTag* polygons = points ? BaseTag::alloc(kTagPolygon) : nullptr;
      if (!polygons) {
        BaseTag::free(points);
        deleteObject(polygon);
        return nullptr;
      }
      polygon->insertTag(points);
      // The point tag is inserted at the front, then the polygon tag after it, giving the order
      // Point, Polygon.
      polygon->insertTag(polygons, points);
      object = polygon;
      break;
    }
    case kObjectCamera:
      object = newObject<BaseObject>(type);
      if (!object) return nullptr;
      object->data_.setInt32(kCameraProjection, 0);
      object->data_.setReal(kCameraFocus, 36.0);
      object->data_.setReal(kCameraAperture, 36.0);
      break;
    case kObjectLight:
    case kObjectInstance:
    case kObjectNull:
      object = newObject<BaseObject>(type);
      break;
    default:
      return nullptr;
  }
  return object;
}

void BaseObject::free(BaseObject*& object) {
  if (!object) return;
  object->remove();
  deleteObject(object);
}

// Children keep their own `document_`, so the whole subtree must be updated whenever an object
// moves.
void BaseObject::setDocumentRecursive(BaseDocument* document) {
  document_ = document;
  for (BaseObject* child = down_; child; child = child->next_) child->setDocumentRecursive(document);
}

void BaseObject::remove() {
  // When the object is neither under a parent nor in a document, the references bind to its own
  // fields only so they have something to bind to; the guarded block below never writes them.
  BaseObject*& first = parent_ ? parent_->down_ : (document_ ? document_->first_ : down_);
  BaseObject*& last = parent_ ? parent_->downLast_ : (document_ ? document_->last_ : downLast_);
  if (parent_ || document_) {
    if (pred_) {
      pred_->next_ = next_;
    } else if (first == this) {
      first = next_;
    }
    if (next_) {
      next_->pred_ = pred_;
    } else if (last == this) {
      last = pred_;
    }
  }
  parent_ = nullptr;
  next_ = pred_ = nullptr;
  // Clears the document on the whole subtree, so a detached branch does not still claim its old
  // document.
  if (document_) setDocumentRecursive(nullptr);
}

// Removing first joins the old neighbours before the new ones are read. With no parent, `document`
// must be non-null. `pred` must be nullptr or already in the target list.
void BaseObject::link(BaseDocument* document, BaseObject* parent, BaseObject* pred) {
  remove();
  parent_ = parent;
  BaseDocument* owner = parent ? parent->document_ : document;
  BaseObject*& first = parent ? parent->down_ : document->first_;
  BaseObject*& last = parent ? parent->downLast_ : document->last_;
  pred_ = pred;
  next_ = pred ? pred->next_ : first;
  if (pred) {
    pred->next_ = this;
  } else {
    first = this;
  }
  if (next_) {
    next_->pred_ = this;
  } else {
    last = this;
  }
  setDocumentRecursive(owner);
}

void BaseObject::insertUnder(BaseObject* parent) {
  // Puts the object first among the parent's children.
  if (parent && parent != this) link(nullptr, parent, nullptr);
}

void BaseObject::insertUnderLast(BaseObject* parent) {
  // If the object is already the last child, the parent's last child would be the object itself,
  // so its own predecessor is used. Example: children A, B, C with C moved under last gives pred
  // B; remove makes B last, and link then puts C after B.
  if (parent && parent != this) link(nullptr, parent, parent->downLast_ == this ? pred_ : parent->downLast_);
}

void BaseObject::insertAfter(BaseObject* pred) {
  // A predecessor that is neither under a parent nor in a document has no list to join, so nothing
  // happens.
  if (!pred || pred == this || (!pred->parent_ && !pred->document_)) return;
  link(pred->document_, pred->parent_, pred);
}

void BaseObject::insertBefore(BaseObject* next) {
  if (!next || next == this || (!next->parent_ && !next->document_)) return;
  // Same self-predecessor case as insertUnderLast: if this object sits right before `next`, its
  // own predecessor is used.
  BaseObject* pred = next->pred_ == this ? pred_ : next->pred_;
  link(next->document_, next->parent_, pred);
}

BaseTag* BaseObject::getTag(int32_t type, int32_t nth) const {
  for (BaseTag* tag : tags_) {
    // `nth` is decremented only when the type matches, because of short-circuit evaluation.
    // Example: tags Point, UVW, UVW with getTag(UVW, 1) returns the second UVW.
    if (tag->type_ == type && nth-- == 0) return tag;
  }
  return nullptr;
}

void BaseObject::insertTag(BaseTag* tag, BaseTag* pred) {
  if (!tag) return;
  tag->remove();
  auto it = pred ? std::find(tags_.begin(), tags_.end(), pred) : tags_.end();
  // A null `pred`, or one not in this object's list, puts the tag at the front, not at the end.
  tags_.insert(it == tags_.end() ? tags_.begin() : it + 1, tag);
  tag->object_ = this;
}

BaseTag* BaseObject::makeTag(int32_t type) {
  BaseTag* tag = BaseTag::alloc(type);
  if (!tag) return nullptr;
  insertTag(tag, getLastTag());
  return tag;
}

void BaseObject::killTag(int32_t type, int32_t nth) {
  BaseTag* tag = getTag(type, nth);
  // Freeing does nothing when no matching tag exists.
  BaseTag::free(tag);
}

void BaseObject::message(int32_t id) {
  if (id == kMessageUpdate) ++updates_;
}

BaseObject* BaseObject::clone(bool withChildren) const { return SceneAccess::cloneObject(*this, withChildren, false); }

Matrix BaseObject::getMg() const {
  Matrix m = getMl();
  // Parents' local matrices are multiplied on the left while walking up. For root R, child C and
  // object O, the result is R·C·O.
  for (const BaseObject* o = parent_; o; o = o->parent_) m = o->getMl() * m;
  return m;
}

// These accessors expect both geometry tags made by alloc to be present; getTag returns nullptr
// otherwise.
int32_t PolygonObject::getPointCount() const { return int32_t(getTag(kTagPoint)->points().size()); }
int32_t PolygonObject::getPolygonCount() const { return int32_t(getTag(kTagPolygon)->polygons().size()); }
Vector* PolygonObject::getPointW() { return getTag(kTagPoint)->points().data(); }
CPolygon* PolygonObject::getPolygonW() { return getTag(kTagPolygon)->polygons().data(); }
const Vector* PolygonObject::getPointR() const { return getTag(kTagPoint)->points().data(); }
const CPolygon* PolygonObject::getPolygonR() const { return getTag(kTagPolygon)->polygons().data(); }

bool PolygonObject::resizeObject(int32_t pointCount, int32_t polygonCount) {
  if (pointCount < 0 || polygonCount < 0) return false;
  // Records the larger of the two byte counts. If the allocation hook refuses, false is returned
  // before anything is resized.
  noteAllocationSize(std::max(size_t(pointCount) * sizeof(Vector), size_t(polygonCount) * sizeof(CPolygon)));
  if (!allocationAllowed()) return false;
  getTag(kTagPoint)->points().resize(size_t(pointCount));
  BaseTag* polygonTag = getTag(kTagPolygon);
  polygonTag->polygons().resize(size_t(polygonCount));
  // The tags kept per polygon follow the polygon count, and n-gons that name a polygon
  // which is gone go, so the object stays whole for the modelling commands.
  for (BaseTag* tag : tags()) {
    if (tag->getType() == kTagUvw) tag->uvws().resize(size_t(polygonCount));
    // Normals are kept four per polygon and UVWs one per polygon, so both follow the new polygon
    // count.
    if (tag->getType() == kTagNormal) tag->normals().resize(4 * size_t(polygonCount));
  }
  if (const NgonData* ngons = getNgonData(*this)) {
    NgonData kept;
    for (int32_t i = 0; i < ngons->count(); ++i) {
      const std::span<const int32_t> members = ngons->ngon(i);
      // An n-gon survives only if all its polygon indices are below the new count. Example: with 4
      // polygons left, an n-gon of {3, 4} is dropped.
      if (std::all_of(members.begin(), members.end(), [&](int32_t p) { return p < polygonCount; })) kept.add(members);
    }
    setNgonData(*this, kept);
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Layers

LayerObject::LayerObject() : id_(newId()) {}

LayerObject* LayerObject::alloc() { return newObject<LayerObject>(); }

// The layer leaves its own list first. Each child's `document_` is cleared so that the child's
// remove returns early and never erases from the vector being iterated. The recursion frees the
// whole subtree.
void LayerObject::free(LayerObject*& layer) {
  if (!layer) return;
  layer->remove();
  for (LayerObject* child : layer->children_) {
    child->document_ = nullptr;  // so that its own free does not touch this list
    child->parent_ = nullptr;
    LayerObject* c = child;
    free(c);
  }
  deleteObject(layer);
}

// Appends the layer; with no parent, `document` must be non-null.
void LayerObject::insertUnderLast(BaseDocument* document, LayerObject* parent) {
  remove();
  document_ = document;
  parent_ = parent;
  (parent ? parent->children_ : document->layers_).push_back(this);
}

// A layer with no document counts as detached.
void LayerObject::remove() {
  if (!document_) return;
  auto& list = parent_ ? parent_->children_ : document_->layers_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  parent_ = nullptr;
  document_ = nullptr;
}

// ---------------------------------------------------------------------------------------
// Documents

BaseDocument::BaseDocument() : id_(newId()) {
  // A new document starts with a project scale value of scale 1.0.
  settings_.setValue(kDocumentProjectScale, HostValue::custom(std::make_unique<UnitScaleData>(1.0, 3)));
}

// Clearing the back pointers first means no destructor or free call edits the lists being walked
// here. Each object's destructor frees its own subtree and tags.
BaseDocument::~BaseDocument() {
  for (BaseObject* object = first_; object;) {
    BaseObject* next = object->next_;
    object->document_ = nullptr;
    object->parent_ = nullptr;
    deleteObject(object);
    object = next;
  }
  for (LayerObject* layer : layers_) {
    layer->document_ = nullptr;
    layer->parent_ = nullptr;
    LayerObject::free(layer);
  }
  for (BaseMaterial* material : materials_) {
    material->document_ = nullptr;
    deleteObject(material);
  }
}

BaseDocument* BaseDocument::alloc() { return newObject<BaseDocument>(); }

void BaseDocument::free(BaseDocument*& document) { deleteObject(document); }

void BaseDocument::insertObject(BaseObject* object, BaseObject* parent, BaseObject* pred, bool checkNames) {
  if (!object) return;
  // Names are made unique only among top-level objects, and only when inserting at the top level.
  // Example: with "Cube" and "Cube.1" present, a new "Cube" becomes "Cube.2".
  if (checkNames && !parent) {
    const String base = object->getName();
    auto taken = [&](const String& name) {
      for (BaseObject* o = first_; o; o = o->next_)
        if (o != object && o->getName() == name) return true;
      return false;
    };
    String name = base;
    for (int32_t n = 1; taken(name); ++n) name = base + "." + int32ToString(n);
    object->setName(name);
  }
  // `pred` is honoured only if it already sits in the same list of this document; otherwise the
  // object goes first.
  if (pred && pred->parent_ == parent && pred->document_ == this) {
    object->link(this, parent, pred);
  } else {
    object->link(this, parent, nullptr);
  }
}

// An iterative depth-first pre-order walk in document order. The top level is pushed in reverse
// and children from last to first, so they pop first to last. Example: A(A1, A2), B visits A, A1,
// A2, B.
void BaseDocument::forEachObject(const std::function<void(BaseObject*)>& visit) const {
  std::vector<BaseObject*> stack;
  for (BaseObject* o = last_; o; o = o->pred_) stack.push_back(o);
  while (!stack.empty()) {
    BaseObject* o = stack.back();
    stack.pop_back();
    visit(o);
    for (BaseObject* c = o->downLast_; c; c = c->pred_) stack.push_back(c);
  }
}

std::vector<BaseObject*> BaseDocument::allObjects() const {
  std::vector<BaseObject*> out;
  forEachObject([&](BaseObject* o) { out.push_back(o); });
  return out;
}

BaseObject* BaseDocument::findObject(uint64_t id) const {
  BaseObject* found = nullptr;
  // The walk has no early exit, so the whole tree is visited even after a match.
  forEachObject([&](BaseObject* o) {
    if (!found && o->id_ == id) found = o;
  });
  return found;
}

std::vector<BaseObject*> BaseDocument::selectedObjects() const {
  std::vector<BaseObject*> out;
  forEachObject([&](BaseObject* o) {
    // A selected object under a selected ancestor is skipped, so each selected branch appears
    // once, through its topmost object.
    if (!o->selected_) return;
    for (BaseObject* up = o->parent_; up; up = up->parent_)
      if (up->selected_) return;
    out.push_back(o);
  });
  return out;
}

void BaseDocument::insertMaterial(BaseMaterial* material, BaseMaterial* pred) {
  if (!material || material == pred) return;
  // Detaching first takes the material out of any document it was in, and before `pred` is
  // searched for here.
  material->remove();
  // A predecessor of another document (or none) puts the material first.
  auto at = pred && pred->document_ == this ? std::find(materials_.begin(), materials_.end(), pred) + 1
                                            : materials_.begin();
  materials_.insert(at, material);
  material->document_ = this;
}

BaseMaterial* BaseDocument::searchMaterial(const String& name) const {
  for (BaseMaterial* m : materials_)
    if (m->getName() == name) return m;
  return nullptr;
}

BaseMaterial* BaseDocument::findMaterial(uint64_t id) const {
  // Identity 0 is never handed out, so it cannot match.
  if (id == 0) return nullptr;
  for (BaseMaterial* m : materials_)
    if (m->getId() == id) return m;
  return nullptr;
}

LayerObject* BaseDocument::findLayer(uint64_t id) const {
  // A depth-first search over the whole layer tree, top-level layers and all descendants.
  std::vector<LayerObject*> stack(layers_.begin(), layers_.end());
  while (!stack.empty()) {
    LayerObject* l = stack.back();
    stack.pop_back();
    if (l->id_ == id) return l;
    for (LayerObject* c : l->children_) stack.push_back(c);
  }
  return nullptr;
}

void BaseDocument::message(int32_t id) {
  // Counts per id in order of first arrival; messageCount gives 0 for an id never sent.
  for (auto& [key, count] : messages_) {
    if (key == id) {
      ++count;
      return;
    }
  }
  messages_.emplace_back(id, 1);
}

int32_t BaseDocument::messageCount(int32_t id) const {
  for (const auto& [key, count] : messages_)
    if (key == id) return count;
  return 0;
}

BaseDraw::BaseDraw() { data_.setInt32(kViewMode, 0); }

BaseObject* BaseDraw::getSceneCamera(const BaseDocument* document) const {
  if (!camera_ || !document) return nullptr;
  // The stored identity is resolved on each call; nullptr once that object is gone or is not a
  // camera.
  BaseObject* camera = document->findObject(camera_);
  return camera && camera->getType() == kObjectCamera ? camera : nullptr;
}

// ---------------------------------------------------------------------------------------
// Document list

BaseDocument* getActiveDocument() { return state().activeDocument; }

void insertBaseDocument(BaseDocument* document) {
  if (!document) return;
  auto& list = state().documentList;
  // A document already in the list is not added twice. The first one inserted becomes active if
  // none is.
  if (std::find(list.begin(), list.end(), document) == list.end()) list.push_back(document);
  if (!state().activeDocument) state().activeDocument = document;
}

void setActiveDocument(BaseDocument* document) {
  auto& list = state().documentList;
  // Documents not in the list, including nullptr, leave the active document unchanged.
  if (std::find(list.begin(), list.end(), document) != list.end()) state().activeDocument = document;
}

void killDocument(BaseDocument* document) {
  auto& list = state().documentList;
  auto it = std::find(list.begin(), list.end(), document);
  if (it == list.end()) return;
  list.erase(it);
  // The active document falls back to the last one in the list. The document is freed only after
  // the list is updated.
  if (state().activeDocument == document) state().activeDocument = list.empty() ? nullptr : list.back();
  BaseDocument::free(document);
}

const std::vector<BaseDocument*>& documents() { return state().documentList; }

// The in-memory host does all its work in the caller's thread, so there is nothing
// running on its own to wait for.
void prepareDocumentChanges() {}

}  // namespace host

namespace host {

BaseTag* SceneAccess::cloneTag(const BaseTag& tag, bool keepIds) {
  BaseTag* copy = newObject<BaseTag>(tag.type_);
  if (!copy) return nullptr;
  if (keepIds) copy->id_ = tag.id_;
  copy->name_ = tag.name_;
  copy->data_ = tag.data_;
  // Copying the shared pointer makes the copy share the original's plug-in data object rather than
  // duplicating it.
  copy->nodeData_ = tag.nodeData_;
  copy->points_ = tag.points_;
  copy->polygons_ = tag.polygons_;
  copy->uvws_ = tag.uvws_;
  copy->normals_ = tag.normals_;
  copy->projectionScale_ = tag.projectionScale_;
  copy->projectionRotation_ = tag.projectionRotation_;
  return copy;
}

BaseObject* SceneAccess::cloneObject(const BaseObject& object, bool withChildren, bool keepIds) {
  // Polygon objects must be PolygonObjects so their geometry accessors apply; restoreFields then
  // brings in the geometry tags.
  BaseObject* copy = object.type_ == kObjectPolygon ? newObject<PolygonObject>() : newObject<BaseObject>(object.type_);
  if (!copy) return nullptr;
  if (keepIds) copy->id_ = object.id_;
  restoreFields(*copy, object);
  if (withChildren) {
    BaseObject* pred = nullptr;
    for (BaseObject* child = object.down_; child; child = child->next_) {
      BaseObject* c = cloneObject(*child, true, keepIds);
      if (!c) {
        // Children already attached are linked under `copy`, so deleting `copy` deletes them with
        // it.
        deleteObject(copy);
        return nullptr;
      }
      // Children are wired directly, bypassing link, because the copy belongs to no document yet.
      c->parent_ = copy;
      c->pred_ = pred;
      (pred ? pred->next_ : copy->down_) = c;
      copy->downLast_ = c;
      pred = c;
    }
  }
  return copy;
}

void SceneAccess::restoreFields(BaseObject& to, const BaseObject& from) {
  to.name_ = from.name_;
  to.position_ = from.position_;
  to.rotation_ = from.rotation_;
  to.scale_ = from.scale_;
  to.data_ = from.data_;
  to.editorMode_ = from.editorMode_;
  to.renderMode_ = from.renderMode_;
  to.selected_ = from.selected_;
  to.layer_ = from.layer_;
  // The target's own tags are destroyed before copies of the source's tags replace them. The
  // copies keep the source tags' identities, and any copy that fails is skipped.
  for (BaseTag* tag : to.tags_) {
    tag->object_ = nullptr;
    deleteObject(tag);
  }
  to.tags_.clear();
  for (const BaseTag* tag : from.tags_) {
    BaseTag* copy = cloneTag(*tag, true);
    if (!copy) continue;
    copy->object_ = &to;
    to.tags_.push_back(copy);
  }
}

// Shares the same counter, so identities never collide across kinds.
uint64_t SceneAccess::newId() { return host::newId(); }

void SceneAccess::reserveIds(uint64_t id) {
  uint64_t current = gNextId.load();
  // On failure, compare_exchange_weak reloads `current`; the loop ends once the counter is above
  // `id`. Example: counter 5 with reserveIds(9) gives 10; counter 12 stays 12.
  while (current <= id && !gNextId.compare_exchange_weak(current, id + 1)) {
  }
}

}  // namespace host
