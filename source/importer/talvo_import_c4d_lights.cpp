/*
 * Turns the loader's light records into host light objects. buildLights walks the lights outside
 * instance groups and puts them under one lights null, while buildElementLights puts an element's
 * lights under a given parent. Both go through createLight. createLight gets an object from
 * makeLightObject, which returns either a mapped light from buildMappedLight or a new plain light.
 * It then places the light in world or element coordinates, adds a target null when the host type
 * is nonzero, fills a plain light from the record, inserts it and sets its layer and target tag.
 * prepareMapper must run first, since buildMappedLight reports the status of context_'s mapper.
 */
#include "talvo_import_c4d_lights.h"

#include <optional>

#include "host/resource.h"
#include "host/scene.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_loader.h"
#include "talvo_import_c4d_options.h"
#include "talvo_import_c4d_status.h"

namespace talvo {
namespace {

constexpr int32_t kStatusLightsText = 10905;

// Host light parameters.
constexpr int32_t kLightColor = 90000;
constexpr int32_t kLightBrightness = 90001;
constexpr int32_t kLightType = 90002;
constexpr int32_t kLightShadowType = 90003;
constexpr int32_t kLightInnerAngle = 90010;
constexpr int32_t kLightOuterAngle = 90011;
constexpr int32_t kLightSpotRadius = 90012;
constexpr int32_t kLightUseInner = 90018;
constexpr int32_t kLightPhotometric = 90042;
constexpr int32_t kLightFalloff = 70001;
constexpr int32_t kLightInnerDistance = 70004;
constexpr int32_t kLightFalloffDistance = 70009;
constexpr int32_t kLightFalloffRadius = 70027;
// The host light type that a photometric light takes.
constexpr int32_t kPhotometricType = 9;
// The target tag's link to the object it aims at.
constexpr int32_t kTargetLink = 1001;

// Copies a record's three doubles (position, colour or target) into a host vector.
host::Vector toVector(const double (&v)[3]) {
  return {v[0], v[1], v[2]};
}

}  // namespace

void LightBuilder::prepareMapper() {
  context_.prepare(options_.effectiveScale, options_.textureFolder);
}

int32_t LightBuilder::buildMappedLight(int32_t light, host::BaseObject*& outLight) {
  outLight = nullptr;
  // An index outside the read lights gives kStatusOk with outLight nullptr, so the caller falls
  // back to a plain light.
  if (light < 0 || light >= loader_.lightsRead()) return kStatusOk;
  const ParameterSet& parameters = loader_.lights[size_t(light)].parameters;
  if (parameters.recognisedCount == 0) return kStatusOk;
  // The mapper's status is checked only after both early returns, so a light without recognised
  // parameters never reports a mapper failure.
  if (const int32_t rc = context_.mapper.status(); rc != kStatusOk) return rc;
  LightData data(context_, materials_, parameters, light);
  return data.buildLight(outLight);
}

int32_t LightBuilder::buildLights() {
  const int32_t count = loader_.lightsRead();
  // With lights off or none read, no lights null is looked up or made.
  if (!options_.importLights || count == 0) return kStatusOk;
  statusText(kStatusLightsText);
  const host::String nullName = host::loadString(kLightsNullName);
  if (nullName.empty()) return kStatusResourceMissing;
  host::BaseObject* null = tools_.findOrCreateNull(nullName, options_.updateTarget);
  if (!null) return kStatusLightsNull;
  // A lights null that carries the no-update tag skips the whole phase, and this counts as
  // success.
  if (ObjectTools::hasNoUpdateTag(null)) return kStatusOk;
  if (!tools_.addNoSortTag(null, 1)) return kStatusLightsNull;

  // createLight makes each light the first child, so walking from the last record to the first
  // leaves the lights in record order under the null.
  for (int32_t i = count - 1; i >= 0; --i) {
    const LightRecord& r = loader_.lights[size_t(i)];
    // The lights of instanced elements are made with their elements.
    if (r.instanceGroup == -1) {
      host::String name = r.name;
      // For example, name "Lamp", number 2 and separator "_" give "Lamp_2". A light with an
      // element takes the library name instead, and createLight then appends the number, giving
      // "Spot_2".
      if (r.lightNumber != -1) name += options_.separatorText + host::int32ToString(r.lightNumber);
      if (r.elementIndex != -1) name = loader_.elements[size_t(r.elementIndex)].libraryName;
      if (const int32_t rc = createLight(null, i, -1, name, false); rc != kStatusOk) return rc;
      if (cancelRequested()) return kStatusCancelled;
    }
    // Progress counts every record, skipped instanced ones included. With count 5, record 4
    // reports 0 of 5.
    reportProgress(count - 1 - i, count);
  }
  statusClear();
  return kStatusOk;
}

int32_t LightBuilder::buildElementLights(host::BaseObject* parent, int32_t element, bool isBase,
                                         const host::String& name) {
  if (!options_.importLights || !loader_.elements[size_t(element)].hasLight) return kStatusOk;
  const host::String word = host::loadString(kElementLightName);
  if (word.empty()) return kStatusResourceMissing;
  const host::String lightName = name + options_.separatorText + word;
  // Scans every light for this element, backwards for the same first-child ordering as
  // buildLights.
  for (int32_t i = loader_.lightsRead() - 1; i >= 0; --i) {
    if (loader_.lights[size_t(i)].elementIndex != element) continue;
    if (const int32_t rc = createLight(parent, i, element, lightName, isBase); rc != kStatusOk) return rc;
  }
  return kStatusOk;
}

int32_t LightBuilder::makeLightObject(int32_t light, host::BaseObject*& outObject, int32_t& outKind,
                                      bool& outMapped) {
  const LightRecord& r = loader_.lights[size_t(light)];
  if (const int32_t rc = buildMappedLight(light, outObject); rc != kStatusOk) return rc;
  outMapped = outObject != nullptr;
  // No mapped object: the plain light's type comes from the record, and createLight fills in its
  // values later.
  if (!outObject) {
    outObject = host::BaseObject::alloc(host::kObjectLight);
    if (!outObject) return kStatusLightObject;
    outKind = r.hostLightType;
    return kStatusOk;
  }
  // A photometric mapped light becomes the host's photometric type whatever type it named.
  const host::Container& data = outObject->getData();
  const host::HostValue* photometric = data.getValue(kLightPhotometric);
  const bool isPhotometric =
      photometric && photometric->type() == host::kValueInteger && photometric->getInt32() != 0;
  const host::HostValue* type = data.getValue(kLightType);
  // A mapped object without an integer type is freed here, so the caller never sees it.
  if (!type || type->type() != host::kValueInteger) {
    host::BaseObject::free(outObject);
    return kStatusLightParameter;
  }
  outKind = type->getInt32();
  if (isPhotometric) {
    outObject->getDataInstance().setInt32(kLightType, kPhotometricType);
    outKind = kPhotometricType;
  }
  return kStatusOk;
}

int32_t LightBuilder::assignElementLayer(host::BaseObject* object, int32_t light) {
  const int32_t element = loader_.lights[size_t(light)].elementIndex;
  if (!options_.splitByLayer || element == -1) return kStatusOk;
  const int32_t layer = loader_.elements[size_t(element)].layerIndex;
  // A negative layer index or a layer with an empty name assigns nothing and still succeeds.
  if (layer < 0 || loader_.layers[size_t(layer)].name.empty()) return kStatusOk;
  return tools_.assignHostLayer(object, loader_.layers[size_t(layer)].name);
}

int32_t LightBuilder::createLight(host::BaseObject* parent, int32_t light, int32_t element,
                                  const host::String& name, bool isBase) {
  if (ObjectTools::hasNoUpdateTag(parent)) return kStatusOk;
  const LightRecord& r = loader_.lights[size_t(light)];
  printLine("%s", kSectionLine);
  printLine("Create Light: %s  Isbase: %d  Element index %d", text8(name).c_str(), isBase ? 1 : 0, light);

  host::BaseObject* object = nullptr;
  int32_t kind = 0;
  bool mapped = false;
  if (const int32_t rc = makeLightObject(light, object, kind, mapped); rc != kStatusOk) return rc;

  // The number is appended here only for element lights; buildLights already appended it to the
  // name of a light without an element.
  const host::String fullName = r.elementIndex != -1 && r.lightNumber != -1
                                    ? name + options_.separatorText + host::int32ToString(r.lightNumber)
                                    : name;
  // With an element the light lies in its frame, else in world coordinates.
  std::optional<ElementFrame> frame;
  if (element != -1) frame.emplace(loader_.elements[size_t(element)], isBase);
  host::Vector position = toVector(r.position);
  if (frame) {
    position = frame->toFrame(position.x, position.y, position.z);
  } else if (options_.centerAtOrigin) {
    position = {position.x - loader_.center[0], position.y - loader_.center[1],
                position.z - loader_.center[2]};
  }

  // A directed light aims at a target null beside it.
  host::BaseObject* target = nullptr;
  // A nonzero host type gets a target null. It is made at the world target, then moved into the
  // element frame when there is one.
  if (kind != 0) {
    int32_t rc = kStatusOk;
    const host::String suffix = host::loadString(kTargetNullName);
    if (suffix.empty()) {
      rc = kStatusResourceMissing;
    } else {
      target = tools_.findOrCreateTargetNull(fullName + options_.separatorText + suffix, parent,
                                             toVector(r.target));
      if (!target) {
        rc = kStatusTargetNull;
      } else {
        if (frame) target->setRelPos(frame->toFrame(r.target[0], r.target[1], r.target[2]));
        rc = assignElementLayer(target, light);
      }
    }
    // Any target failure frees the light, which has not been inserted yet.
    if (rc != kStatusOk) {
      host::BaseObject::free(object);
      return rc;
    }
  }

  object->setName(fullName);
  object->setRelPos(position);
  // Mapped lights keep their mapped parameters; only plain lights take the record's basic values.
  if (!mapped) {
    // The basic values of a plain light; a directed light also gets its cone and inner
    // distance.
    host::Container& data = object->getDataInstance();
    data.setInt32(kLightType, r.hostLightType);
    data.setVector(kLightColor, toVector(r.color));
    data.setReal(kLightBrightness, r.brightness);
    data.setInt32(kLightShadowType, r.shadowType);
    if (kind != 0) {
      data.setInt32(kLightUseInner, 1);
      data.setReal(kLightInnerAngle, r.innerAngle);
      data.setReal(kLightSpotRadius, r.spotRadius);
      data.setReal(kLightOuterAngle, r.outerAngle);
    }
    data.setInt32(kLightFalloff, 1);
    if (kind != 0) data.setReal(kLightInnerDistance, r.innerDistance);
    data.setReal(kLightFalloffDistance, r.falloffDistance);
    data.setReal(kLightFalloffRadius, r.falloffRadius);
  }
  // After insertion the light belongs to the document, so later layer or tag failures return
  // without freeing it.
  options_.targetDocument->insertObject(object, parent, nullptr);
  if (const int32_t rc = assignElementLayer(object, light); rc != kStatusOk) return rc;

  if (target) {
    // The tag is made only after insertion; its link points the light at the target null.
    host::BaseTag* tag = object->makeTag(host::kTagTarget);
    if (!tag) return kStatusTargetTag;
    tag->getDataInstance().setValue(kTargetLink, host::linkValue(target));
  }
  return kStatusOk;
}

}  // namespace talvo
