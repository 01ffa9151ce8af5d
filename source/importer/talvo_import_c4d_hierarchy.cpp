/*
 * Builds the host object tree from the loaded scene in two passes. The main pass (`buildObjects`)
 * either goes shader-first (split by material with created materials) or walks the switched-on
 * levels story, class, layer and element. At each level it groups elements by that level's key,
 * optionally under named nulls, and ends by filling the shared `tables_.polygonList` and calling
 * `buildGroupObjects`. `buildGroupObjects` splits the list by shader and hands each run to the
 * polygon builder. The instance pass (`buildInstances`) builds object groups as separate members
 * and instance groups as one hidden source plus linking instance objects. The polygon list is
 * filled by `collect` and must be cleared after every build; objects with a no-update tag and
 * locked subtrees are left as they are.
 */
#include "talvo_import_c4d_hierarchy.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <functional>

#include "host/resource.h"
#include "host/scene.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_lights.h"
#include "talvo_import_c4d_loader.h"
#include "talvo_import_c4d_materials.h"
#include "talvo_import_c4d_options.h"
#include "talvo_import_c4d_status.h"
#include "talvo_import_c4d_tables.h"

namespace talvo {
namespace {

constexpr int32_t kStatusInstancesText = 10904;

// A size for the work list.
struct ListSize {
  // The number of polygon slots `resetPolygonList` must provide; the `appendReserved` calls that
  // follow rely on that many.
  int32_t polygonCount;
};

}  // namespace

HierarchyBuilder::HierarchyBuilder(SceneLoader& loader, ImportOptions& options, MaterialBuilder& materials,
                                   IndexTables& tables, LightBuilder& lights)
    : loader_(loader),
      options_(options),
      materials_(materials),
      tables_(tables),
      lights_(lights),
      tools_(loader, options),
      polygons_(loader, options, tables, materials, tools_, lights) {}

// Returns the first switched-on level after `after`, in the order story, class, layer, element.
// Example: with story and layer switched on, none gives story, story gives layer (class is
// skipped), and layer gives none.
HierarchyBuilder::Level HierarchyBuilder::nextLevel(Level after) const {
  const int32_t switches[] = {options_.splitByStory, options_.splitByClass, options_.splitByLayer,
                              options_.splitByElement};
  for (int32_t l = after == Level::none ? 0 : int32_t(after) + 1; l < 4; ++l)
    if (switches[l]) return Level(l);
  return Level::none;
}

// Never asked for the element level; any level other than story or class reads the layer index.
int32_t HierarchyBuilder::levelKey(Level level, int32_t element) const {
  const ElementRecord& r = loader_.elements[size_t(element)];
  return level == Level::story ? r.storyIndex : level == Level::classes ? r.classIndex : r.layerIndex;
}

// Stores the group's name and its index in the filter. It returns false for a story, class or
// layer with zero polygons, and `forEachGroup` skips such a group.
bool HierarchyBuilder::levelGroup(Level level, int32_t index, host::String& outName, Filter& inOutFilter) const {
  const auto pick = [&](const auto& record, int32_t& field) {
    outName = record.name;
    field = index;
    return record.polygonCount != 0;
  };
  if (level == Level::story) return pick(loader_.stories[size_t(index)], inOutFilter.story);
  if (level == Level::classes) return pick(loader_.classes[size_t(index)], inOutFilter.classIndex);
  return pick(loader_.layers[size_t(index)], inOutFilter.layer);
}

// A negative layer index stands for no layer and gives an empty name.
const host::String& HierarchyBuilder::layerName(int32_t layer) const {
  static const host::String kNone;
  return layer >= 0 ? loader_.layers[size_t(layer)].name : kNone;
}

// The tie-break on the element index makes the ordering stable for the required strictly ascending
// input. Example: elements 3, 5, 8 with keys 2, 1, 2 sort to 5, 3, 8.
template <class Key>
bool HierarchyBuilder::sortByKey(std::span<const int32_t> elements, Key key,
                                 common::Array<int32_t>& outSorted) const {
  assert(std::adjacent_find(elements.begin(), elements.end(), std::greater_equal<>()) == elements.end() &&
         "elements ascend, each once");
  if (!outSorted.resizeUninitialized(elements.size())) return false;
  if (!elements.empty()) std::memcpy(outSorted.data(), elements.data(), elements.size() * sizeof(int32_t));
  // The elements ascend, so ordering equal keys by element keeps their order.
  std::sort(outSorted.begin(), outSorted.end(), [&](int32_t a, int32_t b) {
    const int32_t ka = key(a), kb = key(b);
    return ka != kb ? ka < kb : a < b;
  });
  return true;
}

// Moves the root by `originNew - originOld`. Example: an old origin of (0,0,0) and a new one of
// (100,0,-50) shifts the root by +100 in x and -50 in z.
int32_t HierarchyBuilder::buildObjects() {
  host::BaseObject* root = options_.updateTarget;
  if (options_.needsShift) {
    host::Vector p = root->getRelPos();
    p.x += options_.originNew[0] - options_.originOld[0];
    p.y += options_.originNew[1] - options_.originOld[1];
    p.z += options_.originNew[2] - options_.originOld[2];
    root->setRelPos(p);
  }

  // Material split with created materials builds a shader-first tree instead of the level walk.
  if (options_.splitByMaterial && options_.createMaterials) return buildShaderLevel();

  // The elements of the main pass: those with polygons outside every instance group.
  common::Array<int32_t> elements;
  if (!elements.reserve(size_t(loader_.elementsRead()))) return kStatusIndexMemory;
  for (int32_t e = 0; e < loader_.elementsRead(); ++e) {
    const ElementRecord& r = loader_.elements[size_t(e)];
    // Elements in instance groups wait for the instance pass; elements without polygons would give
    // nothing.
    if (r.instanceGroup == -1 && r.polygonCount > 0) elements.appendReserved() = e;
  }
  const Level first = nextLevel(Level::none);
  const std::span<const int32_t> list(elements.data(), elements.size());
  // With no level switched on there is nothing to group by, with nulls or without.
  if (first == Level::none) return buildWholeScene();
  // Story and class nulls are made here only when split by material is on (without created
  // materials, since that case returned above).
  return groupLevel(first, list, root, {}, {}, options_.splitByMaterial);
}

// The sum is taken in 64 bits, so totals above `INT32_MAX` fail instead of wrapping. Room is
// reserved for every polygon of the elements even when the shader filter keeps fewer; a shader of
// -1 keeps all. The list follows element order, then each element's polygon order.
bool HierarchyBuilder::collect(std::span<const int32_t> elements, int32_t shader) {
  int64_t total = 0;
  for (int32_t e : elements) total += loader_.elements[size_t(e)].polygonCount;
  if (total > INT32_MAX || tables_.resetPolygonList(ListSize{int32_t(total)}) != kStatusOk) return false;
  for (int32_t e : elements) {
    for (int32_t p : tables_.elementPolygons[e]) {
      if (shader >= 0 && loader_.polygons[size_t(p)].shaderIndex != shader) continue;
      tables_.polygonList.appendReserved() = p;
    }
  }
  return true;
}

// Runs `build` only when something was collected, and always clears the shared list afterwards,
// including when `build` fails.
template <class Build>
int32_t HierarchyBuilder::withCollected(std::span<const int32_t> elements, int32_t shader, Build build) {
  if (!collect(elements, shader)) return kStatusIndexMemory;
  const int32_t rc = tables_.polygonList.empty() ? kStatusOk : build();
  tables_.clearPolygonList();
  return rc;
}

// Walks the key-sorted elements in runs of equal key, each run being one group. Example: keys 1,
// 1, 2 give groups [0,2) and [2,3). Each group gets its own copy of the filter, so siblings never
// see each other's indices. The first status other than `kStatusOk` stops the walk.
template <class Visit>
int32_t HierarchyBuilder::forEachGroup(Level level, std::span<const int32_t> elements, const Filter& filter,
                                       const host::String& prefix, Visit visit) {
  common::Array<int32_t> sorted;
  auto keyOf = [&](int32_t e) { return levelKey(level, e); };
  if (!sortByKey(elements, keyOf, sorted)) return kStatusIndexMemory;
  for (size_t begin = 0; begin < sorted.size();) {
    const int32_t key = keyOf(sorted[begin]);
    size_t end = begin + 1;
    while (end < sorted.size() && keyOf(sorted[end]) == key) ++end;
    const std::span<const int32_t> group(sorted.data() + begin, end - begin);
    begin = end;
    Filter below = filter;
    host::String plain;
    if (!levelGroup(level, key, plain, below)) continue;
    if (const int32_t rc = visit(group, plain, tools_.joinNames(prefix, plain), below); rc != kStatusOk) return rc;
  }
  return kStatusOk;
}

int32_t HierarchyBuilder::groupLevel(Level level, std::span<const int32_t> elements, host::BaseObject* parent,
                                     const host::String& prefix, Filter filter, bool withNulls) {
  if (level == Level::element) {
    for (int32_t e : elements) {
      const ElementRecord& r = loader_.elements[size_t(e)];
      const int32_t rc = withCollected(std::span<const int32_t>(&e, 1), -1, [&] {
        // An element leaf is one object per element, named prefix plus element name. Its host
        // layer comes from the filter, which is set only when a layer level was passed above.
        return buildGroupObjects(tools_.joinNames(prefix, r.name), layerName(filter.layer), parent, -1, -1, false);
      });
      if (rc != kStatusOk) return rc;
    }
    return kStatusOk;
  }

  const Level deeper = nextLevel(level);
  return forEachGroup(level, elements, filter, prefix,
                      [&](std::span<const int32_t> group, const host::String& plain, const host::String& name,
                          const Filter& below) -> int32_t {
                        // Only story and class levels with a deeper level recurse through an
                        // optional null. A layer level never makes a null and only descends to
                        // elements.
                        if (level != Level::layer && deeper != Level::none) {
                          host::BaseObject* next = parent;
                          if (withNulls) {
                            next = tools_.findOrCreateNull(plain, parent);
                            if (!next) return kStatusGroupNull;
                          }
                          return groupLevel(deeper, group, next, name, below, withNulls);
                        }
                        if (level == Level::layer && options_.splitByElement)
                          return groupLevel(Level::element, group, parent, name, below, withNulls);
                        // At a leaf, only a layer group passes its plain name as the host layer;
                        // story and class leaves pass an empty layer.
                        return withCollected(group, -1, [&] {
                          return buildGroupObjects(name, level == Level::layer ? plain : host::String(), parent, -1,
                                                   -1, false);
                        });
                      });
}

// One null per shader with polygons, directly under the root. Nothing is built when the root lies
// in a locked subtree.
int32_t HierarchyBuilder::buildShaderLevel() {
  host::BaseObject* root = options_.updateTarget;
  if (tools_.isInLockedSubtree(root)) return kStatusOk;
  const Level first = nextLevel(Level::none);
  common::Array<int32_t> elements;
  for (int32_t s = 0; s < loader_.shadersRead(); ++s) {
    const ShaderRecord& shader = loader_.shaders[size_t(s)];
    if (shader.polygonCount == 0) continue;
    host::BaseObject* null = tools_.findOrCreateNull(shader.name, root);
    if (!null) return kStatusGroupNull;
    if (options_.materialSplitMode == 0 && options_.assignMaterials && ObjectTools::hasNewNullTag(null)) {
      if (const int32_t rc = materials_.applyShaderTextureTag(null, s); rc != kStatusOk) return rc;
    }

    if (first == Level::none) {
      // The shader's polygons of the main pass, in file order.
      const std::span<const int32_t> list = tables_.shaderPolygons[s];
      if (tables_.resetPolygonList(ListSize{int32_t(list.size())}) != kStatusOk) return kStatusIndexMemory;
      for (int32_t p : list) {
        const int32_t e = loader_.polygons[size_t(p)].elementIndex;
        // Polygons of instance-group elements are left out here only when instances are created.
        if (options_.createInstances && loader_.elements[size_t(e)].instanceGroup != -1) continue;
        tables_.polygonList.appendReserved() = p;
      }
      int32_t rc = kStatusOk;
      if (!tables_.polygonList.empty() && !tools_.isInLockedSubtree(null))
        rc = buildGroupObjects({}, {}, null, s, -1, false);
      tables_.clearPolygonList();
      if (rc != kStatusOk) return rc;
      continue;
    }

    // The elements of the main pass that hold polygons of this shader, ascending.
    const std::span<const int32_t> shaderList = tables_.shaderPolygons[s];
    // The array is reused across shaders, so it is emptied and then reserved for this shader's
    // polygon count.
    if (!elements.resizeUninitialized(0) || !elements.reserve(shaderList.size())) return kStatusIndexMemory;
    for (int32_t p : shaderList) {
      const int32_t e = loader_.polygons[size_t(p)].elementIndex;
      if (loader_.elements[size_t(e)].instanceGroup == -1) elements.appendReserved() = e;
    }
    std::sort(elements.begin(), elements.end());
    // Several polygons map to the same element, so sorting and removing duplicates yields the
    // strictly ascending list `sortByKey` requires. Example: 4, 4, 2 becomes 2, 4.
    const size_t distinct = size_t(std::unique(elements.begin(), elements.end()) - elements.begin());
    if (!elements.resizeUninitialized(distinct)) return kStatusIndexMemory;
    const std::span<const int32_t> list(elements.data(), elements.size());
    if (const int32_t rc = shaderSubLevel(first, s, list, null, {}, {}); rc != kStatusOk) return rc;
  }
  return kStatusOk;
}

// The same level walk as `groupLevel`, but below one shader's null, collecting only that shader's
// polygons. Object names end with the shader's name.
int32_t HierarchyBuilder::shaderSubLevel(Level level, int32_t shader, std::span<const int32_t> elements,
                                         host::BaseObject* parent, const host::String& prefix, Filter filter) {
  if (tools_.isInLockedSubtree(parent)) return kStatusOk;
  const host::String& shaderName = loader_.shaders[size_t(shader)].name;

  if (level == Level::element) {
    for (int32_t e : elements) {
      const ElementRecord& r = loader_.elements[size_t(e)];
      const int32_t rc = withCollected(std::span<const int32_t>(&e, 1), shader, [&]() -> int32_t {
        // Each element gets its own null; it takes the filter's layer, and the object under it is
        // named prefix, element, then shader.
        host::BaseObject* null = tools_.findOrCreateNull(r.name, parent);
        if (!null) return kStatusGroupNull;
        if (filter.layer >= 0) {
          if (const int32_t layerRc = tools_.assignHostLayer(null, layerName(filter.layer)); layerRc != kStatusOk)
            return layerRc;
        }
        if (tools_.isInLockedSubtree(null)) return kStatusOk;
        return buildGroupObjects(tools_.joinNames(tools_.joinNames(prefix, r.name), shaderName),
                                 layerName(filter.layer), null, shader, -1, false);
      });
      if (rc != kStatusOk) return rc;
    }
    return kStatusOk;
  }

  const Level deeper = nextLevel(level);
  return forEachGroup(
      level, elements, filter, prefix,
      [&](std::span<const int32_t> group, const host::String& plain, const host::String& name,
          const Filter& below) -> int32_t {
        // A layer level makes no null: it either recurses or builds a leaf object carrying the
        // layer name.
        if (level == Level::layer) {
          if (deeper != Level::none) return shaderSubLevel(deeper, shader, group, parent, name, below);
          return withCollected(group, shader, [&] {
            return buildGroupObjects(tools_.joinNames(name, shaderName), plain, parent, shader, -1, false);
          });
        }
        // Story and class nulls: at once above a deeper level, at a leaf only for polygons.
        if (deeper != Level::none) {
          host::BaseObject* null = tools_.findOrCreateNull(plain, parent);
          if (!null) return kStatusGroupNull;
          return shaderSubLevel(deeper, shader, group, null, name, below);
        }
        // The leaf null is created inside the build, which runs only when the group has polygons
        // of this shader, so empty leaves get no null.
        return withCollected(group, shader, [&]() -> int32_t {
          host::BaseObject* null = tools_.findOrCreateNull(plain, parent);
          if (!null) return kStatusGroupNull;
          if (tools_.isInLockedSubtree(null)) return kStatusOk;
          return buildGroupObjects(tools_.joinNames(name, shaderName), {}, null, shader, -1, false);
        });
      });
}

// Without any level, all stored polygons go in file order straight under the root.
int32_t HierarchyBuilder::buildWholeScene() {
  const int32_t stored = loader_.polygonsStored();
  if (tables_.resetPolygonList(ListSize{stored}) != kStatusOk) return kStatusIndexMemory;
  for (int32_t p = 0; p < stored; ++p) {
    if (options_.createInstances &&
        loader_.elements[size_t(loader_.polygons[size_t(p)].elementIndex)].instanceGroup != -1)
      continue;
    tables_.polygonList.appendReserved() = p;
  }
  int32_t rc = kStatusOk;
  if (!tables_.polygonList.empty()) rc = buildGroupObjects({}, {}, options_.updateTarget, -1, -1, false);
  tables_.clearPolygonList();
  return rc;
}

int32_t HierarchyBuilder::buildGroupObjects(const host::String& name, const host::String& layerName,
                                            host::BaseObject* parent, int32_t shader, int32_t element, bool isBase) {
  // Points are estimated with at most 4 per polygon, and the total is capped at `INT32_MAX`.
  // Example: a triangle, a quad and a hexagon give 3 + 4 + 4 = 11.
  auto points = [&](std::span<const int32_t> list) {
    int64_t n = 0;
    for (int32_t p : list) n += std::min(loader_.polygons[size_t(p)].vertexCount, 4);
    return int32_t(std::min<int64_t>(n, INT32_MAX));
  };
  common::Array<int32_t>& list = tables_.polygonList;
  // Without materials, or once the shader split is done, the whole list becomes a single object.
  if (options_.noMaterialsFlag || options_.shaderSplitDone) {
    const std::span<const int32_t> all(list.data(), list.size());
    return polygons_.buildPolygonObject(name, layerName, parent, points(all), int32_t(list.size()), shader, element,
                                        isBase);
  }

  // One object per shader of the list, in shader order. The list is ordered by shader
  // once (keeping the file order within a shader) and each shader's run is handed over
  // alone, so the cost follows the list and its shaders, not the scene's shaders.
  // Every table has its size before the slots are touched, so that nothing can fail
  // while they are in use and they are always left at -1.
  const size_t shaders = size_t(loader_.shadersRead());
  // The slot table is sized to the scene's shaders and stays at -1 between calls, so it is
  // reallocated only when the shader count changes.
  if (shaderSlot_.size() != shaders) {
    if (!shaderSlot_.resizeUninitialized(shaders)) return kStatusIndexMemory;
    for (int32_t& slot : shaderSlot_) slot = -1;
  }
  common::Array<int32_t>& present = presentShaders_;
  // A list can hold at most `min(list size, shader count)` distinct shaders.
  const size_t most = std::min(list.size(), shaders);
  if (!present.resizeUninitialized(0) || !present.reserve(most) ||
      !shaderStart_.resizeUninitialized(most + 1) || !byShader_.resizeUninitialized(list.size()))
    return kStatusIndexMemory;
  // The slots mark the shaders already seen, collecting the distinct shaders of the list.
  for (int32_t p : list) {
    int32_t& slot = shaderSlot_[size_t(loader_.polygons[size_t(p)].shaderIndex)];
    if (slot < 0) {
      slot = int32_t(present.size());
      present.appendReserved() = loader_.polygons[size_t(p)].shaderIndex;
    }
  }
  // Sorting puts the shaders in index order, and the slots are then renumbered to their sorted
  // positions.
  std::sort(present.begin(), present.end());
  std::fill_n(shaderStart_.begin(), present.size() + 1, 0);
  for (size_t k = 0; k < present.size(); ++k) shaderSlot_[size_t(present[k])] = int32_t(k);
  // A counting sort: each shader is counted one position up, and the running sums turn the counts
  // into starts. Example: present {2,5} and list shaders 5, 2, 5 give counts [0,1,2] and starts
  // [0,1,3].
  for (int32_t p : list) ++shaderStart_[size_t(shaderSlot_[size_t(loader_.polygons[size_t(p)].shaderIndex)]) + 1];
  for (size_t k = 0; k < present.size(); ++k) shaderStart_[k + 1] += shaderStart_[k];
  // Each shader's start serves as its place for the next polygon, which leaves it at the
  // next shader's start; the starts move back one shader afterwards.
  for (int32_t p : list) {
    int32_t& place = shaderStart_[size_t(shaderSlot_[size_t(loader_.polygons[size_t(p)].shaderIndex)])];
    byShader_[size_t(place++)] = p;
  }
  // Continuing the example: after placing, the starts read [1,3,3], and shifting them back gives
  // [0,1,3] again.
  for (size_t k = present.size(); k > 0; --k) shaderStart_[k] = shaderStart_[k - 1];
  shaderStart_[0] = 0;
  for (int32_t s : present) shaderSlot_[size_t(s)] = -1;
  for (size_t k = 0; k < present.size(); ++k) {
    const int32_t s = present[k];
    if (loader_.shaders[size_t(s)].polygonCount == 0) continue;
    const size_t first = size_t(shaderStart_[k]);
    const size_t count = size_t(shaderStart_[k + 1]) - first;
    // The shared list is overwritten with each run in turn and ends up holding the last run;
    // callers clear it afterwards.
    if (!list.resizeUninitialized(count)) return kStatusIndexMemory;
    std::memcpy(list.data(), byShader_.data() + first, count * sizeof(int32_t));
    const std::span<const int32_t> run(list.data(), count);
    // Each per-shader object is named after the group name joined with the shader's name.
    const int32_t rc = polygons_.buildPolygonObject(tools_.joinNames(name, loader_.shaders[size_t(s)].name),
                                                    layerName, parent, points(run), int32_t(count), s, element,
                                                    isBase);
    if (rc != kStatusOk) return rc;
  }
  return kStatusOk;
}

// ---------------------------------------------------------------------------------------
// The instance pass

int32_t HierarchyBuilder::buildInstances() {
  // Phase nulls are made only for the group kinds that exist, and the sources null is hidden. A
  // missing name string gives `kStatusResourceMissing`; a failed null or no-sort tag gives
  // `kStatusGroupNull`.
  statusText(kStatusInstancesText);
  printLine("%s", kBlockLine);
  printLine("Object number: %d | Instance number %d", tables_.objectGroupCount(), tables_.instanceGroupCount());
  printLine("%s", kBlockLine);
  host::BaseObject* root = options_.updateTarget;
  int32_t rc = kStatusOk;
  // On failure the lambda sets `rc` and returns nullptr, and the caller then returns that `rc`.
  auto phaseNull = [&](int32_t nameId) -> host::BaseObject* {
    const host::String name = host::loadString(nameId);
    if (name.empty()) {
      rc = kStatusResourceMissing;
      return nullptr;
    }
    host::BaseObject* null = tools_.findOrCreateNull(name, root);
    if (!null || !tools_.addNoSortTag(null, 0)) {
      rc = kStatusGroupNull;
      return nullptr;
    }
    return null;
  };
  if (tables_.objectGroupCount() != 0) {
    objectsNull_ = phaseNull(kObjectsNullName);
    if (!objectsNull_) return rc;
  }
  if (tables_.instanceGroupCount() != 0) {
    instancesNull_ = phaseNull(kInstancesNullName);
    if (!instancesNull_) return rc;
    sourcesNull_ = phaseNull(kSourcesNullName);
    if (!sourcesNull_) return rc;
    ObjectTools::hideObject(sourcesNull_);
  }
  for (const InstanceGroup& group : tables_.instanceGroups) {
    if (group.kind == kGroupAsObjects) {
      // Object groups: every member becomes its own null under the objects null, built from the
      // last member to the first.
      for (int32_t n = group.memberCount - 1; n >= 0 && rc == kStatusOk; --n) rc = buildMember(objectsNull_, group, n, false);
    } else if (group.kind == kGroupAsInstances) {
      rc = buildInstanceGroup(group);
    }
    if (rc != kStatusOk) return rc;
  }
  statusClear();
  return kStatusOk;
}

// The base member takes the group's name; the others add the separator and their index. Example:
// group "Door" with separator "_" and n = 2 gives "Door_2".
int32_t HierarchyBuilder::buildMember(host::BaseObject* parent, const InstanceGroup& group, int32_t n, bool isBase) {
  if (tools_.isInLockedSubtree(parent)) return kStatusOk;
  const host::String name = isBase ? group.name : group.name + options_.separatorText + host::int32ToString(n);
  const int32_t e = group.members[size_t(n)];
  const ElementRecord& element = loader_.elements[size_t(e)];
  printLine("%s", kSectionLine);
  printLine("Create Object: %s  Isbase: %d  Element index %d", text8(name).c_str(), isBase ? 1 : 0, e);

  // Each element's library null sits under the parent. If it carries a no-update tag, a non-base
  // member is only shifted by the origin offset and nothing else is built.
  host::BaseObject* library = tools_.findOrCreateNull(element.libraryName, parent);
  if (!library) return kStatusGroupNull;
  if (ObjectTools::hasNoUpdateTag(library)) {
    if (!isBase) tools_.shiftByOriginOffset(library);
    return kStatusOk;
  }
  // The base of a group whose sources are locked gets a no-update tag, so later imports leave it
  // alone.
  if (isBase && group.sourcesLocked && !tools_.addNoUpdateTag(library)) return kStatusGroupNull;

  if (!collect(std::span<const int32_t>(&e, 1), -1)) return kStatusIndexMemory;
  int32_t rc = kStatusOk;
  // An element with a light but no polygons is still built.
  if (!tables_.polygonList.empty() || element.hasLight) {
    const host::String layer = options_.splitByLayer ? layerName(element.layerIndex) : host::String();
    host::BaseObject* target = library;
    bool locked = false;
    // With materials the geometry may be one object per shader, so the lights go on the
    // null that holds them: the member null, or the base null that instances show.
    // Without materials the polygon builder puts them on the one object it makes.
    if (isBase && !options_.noMaterialsFlag) {
      rc = lights_.buildElementLights(library, e, isBase, name);
    } else if (!options_.noMaterialsFlag) {
      host::BaseObject* member = tools_.findOrCreateNull(name, library);
      if (!member) {
        rc = kStatusGroupNull;
      } else if (ObjectTools::hasNoUpdateTag(member)) {
        locked = true;
      } else {
        tools_.placeFromElement(member, e, false);
        rc = lights_.buildElementLights(member, e, isBase, name);
        target = member;
      }
    }
    // The target is the library null for a base or when there are no materials, and the member
    // null otherwise.
    if (rc == kStatusOk && !locked) rc = buildGroupObjects(name, layer, target, -1, e, isBase);
  }
  tables_.clearPolygonList();
  return rc;
}

// Builds member 0 as the base under the sources null. The base is then looked up as a null named
// after the group directly under the sources null; without it the status is
// `kStatusBaseNullMissing`.
int32_t HierarchyBuilder::buildInstanceGroup(const InstanceGroup& group) {
  if (tools_.isInLockedSubtree(instancesNull_)) return kStatusOk;
  if (const int32_t rc = buildMember(sourcesNull_, group, 0, true); rc != kStatusOk) return rc;
  host::BaseObject* base = findDirectChild(sourcesNull_, group.name, host::kObjectNull);
  if (!base) return kStatusBaseNullMissing;
  host::BaseObject* groupNull = tools_.findOrCreateNull(group.name, instancesNull_);
  if (!groupNull) return kStatusGroupNull;
  // If the group null is locked, only the base is shifted and no instances are touched.
  if (ObjectTools::hasNoUpdateTag(groupNull)) {
    tools_.shiftByOriginOffset(base);
    return kStatusOk;
  }
  printLine("%s", kSectionLine);
  // One instance per member, member 0 included, from last to first. Each one links the base, gets
  // an update message and is placed from its element.
  for (int32_t i = group.memberCount - 1; i >= 0; --i) {
    const host::String name = group.name + options_.separatorText + host::int32ToString(i);
    host::BaseObject* instance = tools_.findOrCreateObject(name, groupNull, host::kObjectInstance, false);
    if (!instance) return kStatusInstanceObject;
    // A tagged instance is kept as it is, neither relinked, moved nor given a layer.
    if (ObjectTools::hasNoUpdateTag(instance)) continue;
    instance->getDataInstance().setValue(host::kInstanceObjectLink, host::linkValue(base));
    instance->message(host::kMessageUpdate);
    printLine("Create Instace: %s", text8(name).c_str());
    const int32_t e = group.members[size_t(i)];
    tools_.placeFromElement(instance, e, true);
    const host::String& layer = layerName(loader_.elements[size_t(e)].layerIndex);
    if (options_.splitByLayer && !layer.empty()) {
      if (const int32_t rc = tools_.assignHostLayer(instance, layer); rc != kStatusOk) return rc;
    }
  }
  return kStatusOk;
}

}  // namespace talvo
