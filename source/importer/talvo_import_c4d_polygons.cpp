/*
 * Builds one host polygon object from the scene's polygons. collectPolygons walks the shared
 * polygon list and keeps the polygons of one shader, or all of them; each kept corner gets its own
 * new point, so polygons share no points until the optimize step runs. buildPolygonObject reserves
 * the two buffers, collects, hands over to buildCollected, adds to the built count and releases
 * both buffers whatever the outcome. buildCollected finds or makes the object, fills its points,
 * polygons and UVW tag, moves the points, and gives a new object its place, phong, texture and
 * layer. The instance pass and the main pass keep separate built counts, so each pass reports its
 * progress apart.
 */
#include "talvo_import_c4d_polygons.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "host/scene.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_lights.h"
#include "talvo_import_c4d_loader.h"
#include "talvo_import_c4d_materials.h"
#include "talvo_import_c4d_objects.h"
#include "talvo_import_c4d_optimize.h"
#include "talvo_import_c4d_options.h"
#include "talvo_import_c4d_status.h"
#include "talvo_import_c4d_tables.h"
#include "talvo_import_c4d_tag_null.h"

namespace talvo {
namespace {

// Progress and the cancel check come after every 200th listed polygon.
constexpr size_t kProgressStep = 200;

// An emptied polygon object, which an update refills.
bool isEmptyPolygonObject(const host::BaseObject* object) {
  const host::PolygonObject* p = host::toPolygonObject(object);
  return p && p->getPointCount() == 0 && p->getPolygonCount() == 0;
}

}  // namespace

PolygonBuilder::PolygonBuilder(SceneLoader& loader, ImportOptions& options, IndexTables& tables,
                               MaterialBuilder& materials, ObjectTools& tools, LightBuilder& lights)
    : loader_(loader), options_(options), tables_(tables), materials_(materials), tools_(tools), lights_(lights) {}

PolygonBuilder::~PolygonBuilder() = default;

// Progress is the polygons already built in this pass plus those collected so far. The total is
// the instance polygon total in the instance pass; in the main pass it is the stored polygons
// minus that total: 1000 stored with 300 instance polygons gives 700.
int32_t PolygonBuilder::collectPolygons(int32_t shader) {
  // When true, the shader filter below is skipped and every listed polygon is taken.
  const bool all = options_.noMaterialsFlag || options_.shaderSplitDone;
  const int64_t total = options_.instancePass ? tables_.instancePolygonTotal()
                                              : int64_t(loader_.polygonsStored()) - tables_.instancePolygonTotal();
  const int64_t before = options_.instancePass ? instanceBuilt_ : mainBuilt_;
  auto checkpoint = [&]() -> int32_t {
    // Both numbers are clamped to INT32_MAX because reportProgress takes 32-bit values.
    reportProgress(int32_t(std::min<int64_t>(before + int64_t(items_.size()), INT32_MAX)),
                   int32_t(std::min<int64_t>(total, INT32_MAX)));
    return cancelRequested() ? kStatusCancelled : kStatusOk;
  };
  const common::Array<int32_t>& list = tables_.polygonList;
  for (size_t pos = 0; pos < list.size(); ++pos) {
    const PolygonRecord& r = loader_.polygons[size_t(list[pos])];
    if (!all && r.shaderIndex != shader) continue;
    // Records with fewer than three vertices are skipped but still count for the progress step. A
    // record with more than four vertices keeps only its first four, so six vertices become a
    // quad.
    if (r.vertexCount >= 3) {
      const int32_t corners = r.vertexCount >= 4 ? 4 : 3;
      // The capacities bound what the list gives; a caller that gave less gets room made.
      if (items_.size() == items_.capacity() && !items_.reserve(items_.capacity() * 2 + 16)) return kStatusIndexMemory;
      // Each item can add up to four entries to pointMap_, so four free slots are needed before
      // appending.
      if (pointMap_.size() + 4 > pointMap_.capacity() && !pointMap_.reserve(pointMap_.capacity() * 2 + 64))
        return kStatusIndexMemory;
      Item& item = items_.appendReserved();
      item.polygonIndex = list[pos];
      item.cornerCount = corners;
      item.shaderIndex = r.shaderIndex;
      // Each used corner gets the next point index of the object, so a triangle collected after
      // one quad gets objectPoints 4, 5 and 6. Unused corners hold 0.
      for (int32_t k = 0; k < 4; ++k) {
        item.scenePoints[k] = k < corners ? r.pointIndex[k] : 0;
        item.objectPoints[k] = k < corners ? int32_t(pointMap_.size()) : 0;
        if (k < corners) pointMap_.appendReserved() = r.pointIndex[k];
      }
    }
    // The step counts list positions, not collected polygons, so checks fall at positions 0, 200,
    // 400 and so on.
    if (pos % kProgressStep == 0) {
      if (const int32_t rc = checkpoint(); rc != kStatusOk) return rc;
    }
  }
  // A last report gives the full count, followed by one more cancel check.
  return checkpoint();
}

int32_t PolygonBuilder::buildPolygonObject(const host::String& name, const host::String& hostLayerName,
                                           host::BaseObject* parent, int32_t pointCapacity, int32_t polygonCapacity,
                                           int32_t shader, int32_t element, bool isBase) {
  // Negative capacities count as 0.
  if (!pointMap_.reserve(size_t(std::max(pointCapacity, 0))) || !items_.reserve(size_t(std::max(polygonCapacity, 0))))
    return kStatusIndexMemory;
  int32_t rc = collectPolygons(shader);
  if (rc == kStatusOk) rc = buildCollected(name, hostLayerName, parent, shader, element, isBase);
  (options_.instancePass ? instanceBuilt_ : mainBuilt_) += int64_t(items_.size());
  // Both buffers are emptied so that the next object starts from nothing.
  pointMap_.release();
  items_.release();
  return rc;
}

int32_t PolygonBuilder::buildCollected(const host::String& name, const host::String& hostLayerName,
                                       host::BaseObject* parent, int32_t shader, int32_t element, bool isBase) {
  host::PolygonObject* object = nullptr;
  bool isNew = false;
  // With nothing collected, no object is made or changed, and only the light branch below can run.
  if (!items_.empty()) {
    printLine("%s", kSectionLine);
    if (shader != -1)
      printLine("Material name:  %s", host::stringTo8Bit(loader_.shaders[size_t(shader)].name).c_str());
    printLine("Polygon Name:   %s", host::stringTo8Bit(name).c_str());

    if (options_.importMode == kImportUpdate) {
      object =
          host::toPolygonObject(findDirectChild(parent, name, host::kObjectPolygon, isEmptyPolygonObject));
      // Returning Ok here leaves the found object and its contents as they are.
      if (object && ObjectTools::hasNoUpdateTag(object)) return kStatusOk;
      // A no-update tag on an object this run made does not lock what goes under it.
      if (!ObjectTools::hasNewNullTag(parent)) {
        const host::BaseObject* lock = ObjectTools::lockingAncestor(parent);
        if (lock && !ObjectTools::hasNewNullTag(lock)) return kStatusOk;
      }
    }
    if (!object) {
      object = host::toPolygonObject(host::BaseObject::alloc(host::kObjectPolygon));
      if (!object) return kStatusPolygonObject;
      isNew = true;
      // The new-null tag marks an object made by this run. Without it, the object is freed before
      // it enters the document.
      if (!object->makeTag(kTagNewNull)) {
        host::BaseObject* o = object;
        host::BaseObject::free(o);
        return kStatusNewNullTag;
      }
    }
    const int32_t filled = fillPolygonObject(object, name, element, isBase);
    if (filled != kStatusOk) {
      // Only an object made here is freed; a reused object stays in the document.
      if (isNew) {
        host::BaseObject* o = object;
        host::BaseObject::free(o);
      }
      return filled;
    }
    if (isNew) {
      // Phong and the shader's texture tag go only on new objects, after insertion; a reused
      // object keeps the tags it has. The texture tag needs material split mode 1 and a real
      // shader index.
      options_.targetDocument->insertObject(object, parent, nullptr);
      if (options_.phong && !applyPhong(object, options_)) return kStatusPhong;
      if (options_.createMaterials && options_.assignMaterials && !options_.noMaterialsFlag &&
          options_.materialSplitMode == 1 && shader >= 0) {
        if (const int32_t rc = materials_.applyShaderTextureTag(object, shader); rc != kStatusOk) return rc;
      }
    }
    // A layer is assigned to new and reused objects alike, but never to a base object.
    if (!hostLayerName.empty() && options_.splitByLayer && !isBase) {
      if (const int32_t rc = tools_.assignHostLayer(object, hostLayerName); rc != kStatusOk) return rc;
    }
  }

  // The lights of an element whose objects no member null carries.
  if (options_.noMaterialsFlag && element != -1 && loader_.elements[size_t(element)].hasLight) {
    // Without a polygon object (nothing was collected), the lights hang under a null found or made
    // by name under the parent. A non-base null is placed from the element.
    host::BaseObject* holder = object;
    if (!holder) {
      holder = tools_.findOrCreateNull(name, parent);
      if (!holder) return kStatusGroupNull;
      if (ObjectTools::hasNoUpdateTag(holder)) return kStatusOk;
      if (!isBase) tools_.placeFromElement(holder, element, false);
    }
    return lights_.buildElementLights(holder, element, isBase, name);
  }
  return kStatusOk;
}

// pointMap_ holds scene point indices, so point i of the object is scene point pointMap_[i]. The
// object is resized to exactly the collected counts.
int32_t PolygonBuilder::fillPolygonObject(host::PolygonObject* object, const host::String& name, int32_t element,
                                          bool isBase) {
  const int32_t pointCount = int32_t(pointMap_.size());
  const int32_t polygonCount = int32_t(items_.size());
  printLine("Polygon datas:  %d | %d", pointCount, polygonCount);
  if (!object->resizeObject(pointCount, polygonCount)) return kStatusPolygonObject;
  if (!name.empty()) object->setName(name);

  host::Vector* points = object->getPointW();
  host::CPolygon* polygons = object->getPolygonW();
  if (!points || !polygons) return kStatusPointArray;
  const PointRecord* scene = loader_.points.data();
  for (int32_t i = 0; i < pointCount; ++i) {
    const PointRecord& p = scene[pointMap_[size_t(i)]];
    points[i] = {p.x, p.y, p.z};
  }
  for (int32_t i = 0; i < polygonCount; ++i) {
    const Item& item = items_[size_t(i)];
    const int32_t* c = item.objectPoints;
    // A triangle repeats its third index as the fourth, so object points 4, 5 and 6 give {4, 5, 6,
    // 6}.
    polygons[i] = item.cornerCount == 4 ? host::CPolygon{c[0], c[1], c[2], c[3]} : host::CPolygon{c[0], c[1], c[2], c[2]};
  }
  // The UVW tag and normals are made while polygon i is still item i, which buildUvwTag's indexing
  // needs, and before the optimize step changes the mesh.
  if (const int32_t rc = buildUvwTag(object); rc != kStatusOk) return rc;
  if (options_.normalsCommand && !runNormalsCommand(object)) return kStatusNormals;
  if (!optimizeObjectExact(object)) return kStatusOptimizeObject;

  // The points move after the merge, so that it compares them as the file has them.
  host::Vector* moved = object->getPointW();
  // The array and count are read again because the optimize step can change them. A null array is
  // accepted only with no points.
  const int32_t movedCount = object->getPointCount();
  if (!moved && movedCount != 0) return kStatusPointArray;
  // The instance pass maps points into the element's frame. Otherwise centerAtOrigin subtracts the
  // loader's centre: centre (10, 0, 5) moves point (12, 1, 5) to (2, 1, 0).
  if (options_.instancePass) {
    toElementFrame(object, element, isBase);
  } else if (options_.centerAtOrigin) {
    const host::Vector c{loader_.center[0], loader_.center[1], loader_.center[2]};
    for (int32_t i = 0; i < movedCount; ++i) moved[i] = {moved[i].x - c.x, moved[i].y - c.y, moved[i].z - c.z};
    object->message(host::kMessageUpdate);
  }
  return kStatusOk;
}

// Every existing UVW tag is removed first, so a reused object does not keep the old coordinates
// even when createUVW is off. Entry i of the new tag belongs to item i and is read from the
// scene's UVW record at the item's polygon index.
int32_t PolygonBuilder::buildUvwTag(host::PolygonObject* object) {
  while (object->getTag(host::kTagUvw)) object->killTag(host::kTagUvw);
  if (!options_.createUVW) return kStatusOk;
  host::BaseTag* tag = host::BaseTag::alloc(host::kTagUvw);
  if (!tag) return kStatusUvwTag;
  std::vector<host::UVWStruct>& uvws = tag->uvws();
  uvws.resize(items_.size());
  // The texture angle belongs to the polygon's shader; runs of one shader ask once.
  int32_t angleShader = -2;
  std::optional<double> angle;
  double cosine = 1.0, sine = 0.0;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    if (item.shaderIndex != angleShader) {
      angleShader = item.shaderIndex;
      angle = materials_.textureAngle(angleShader);
      // Without an angle, cosine and sine keep older values but are not used.
      if (angle) {
        cosine = std::cos(*angle);
        sine = std::sin(*angle);
      }
    }
    const UvwRecord& r = loader_.uvws[size_t(item.polygonIndex)];
    // A triangle's fourth coordinate is zero.
    host::UVWStruct u{r.uvw[0], r.uvw[1], r.uvw[2], item.cornerCount == 4 ? r.uvw[3] : host::Vector{}};
    if (angle) {
      // A rotation about the UV origin that sets w to 0. At 90 degrees, (1, 0) becomes (0, 1).
      auto turn = [&](host::Vector& v) { v = {cosine * v.x - sine * v.y, sine * v.x + cosine * v.y, 0.0}; };
      turn(u.a);
      turn(u.b);
      turn(u.c);
      if (item.cornerCount == 4) turn(u.d);
    }
    uvws[i] = u;
  }
  // The tag goes after the object's last tag and is then told to update.
  object->insertTag(tag, object->getLastTag());
  tag->message(host::kMessageUpdate);
  return kStatusOk;
}

void PolygonBuilder::toElementFrame(host::PolygonObject* object, int32_t element, bool isBase) {
  const ElementFrame frame(loader_.elements[size_t(element)], isBase);
  host::Vector* points = object->getPointW();
  const int32_t count = object->getPointCount();
  // Every point is mapped through the frame built from the element and isBase.
  for (int32_t i = 0; i < count; ++i) points[i] = frame.toFrame(points[i].x, points[i].y, points[i].z);
  // Only with noMaterialsFlag, and not for a base object, is the polygon object itself placed from
  // the element.
  if (options_.noMaterialsFlag && !isBase) tools_.placeFromElement(object, element, false);
  object->message(host::kMessageUpdate);
}

}  // namespace talvo
