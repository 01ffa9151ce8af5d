// The light builder: makes a host light for every light of the scene, either a plain
// light filled from the record's basic values or one that carries the mapped parameters
// of the light's parameter set; names and places it, gives directed lights a target null
// with a target tag, and puts it into its element's host layer. Free lights and the
// lights of elements outside instance groups go under one lights null in the lights
// phase; the hierarchy and polygon builders ask for the lights of the elements they build
// in the instance pass.
#pragma once

#include <cstdint>

#include "host/text.h"
#include "talvo_import_c4d_objects.h"
#include "talvo_import_xmlmap_light.h"

namespace host {
class BaseObject;
}

namespace talvo {

class MaterialBuilder;
class SceneLoader;
struct ImportOptions;

// String resources: the lights null's name, and the word added to the name of an
// element's light.
constexpr int32_t kLightsNullName = 13000;
constexpr int32_t kElementLightName = 13008;

class LightBuilder {
 public:
  // Makes the light-parameter mapper, which prints its banner.
  LightBuilder(SceneLoader& loader, ImportOptions& options, MaterialBuilder& materials)
      : loader_(loader), options_(options), materials_(materials), tools_(loader, options) {}

  // Gives the mapper the run's length factor and the texture folder that the materials
  // builder settled; after prepareMaterials, before any light is built. Tables that could
  // not be rebuilt for lack of memory make buildMappedLight return the mapper's status.
  void prepareMapper();

  // A new light object, not inserted, with the mapped parameters of the scene's light, in
  // outLight; nullptr when the light has no recognised parameters. 0, or
  // kStatusOutOfMemory when the mapping tables, the light's channel tree, the object or a
  // gradient could not get memory (outLight is then nullptr).
  [[nodiscard]] int32_t buildMappedLight(int32_t light, host::BaseObject*& outLight);

  // The lights phase: with importLights on, every light outside an instance group, from
  // the last to the first, under the lights null of the import root in world
  // coordinates. 0, or the status of the first light that failed, 10016 or 10022 for the
  // lights null, 14001 when the user cancels.
  [[nodiscard]] int32_t buildLights();

  // The lights of a placed element under parent, in the element's frame, named after the
  // element's object `name`; none when importLights is off or the element has no light.
  // 0, or the status of the first light that failed.
  [[nodiscard]] int32_t buildElementLights(host::BaseObject* parent, int32_t element, bool isBase,
                                           const host::String& name);

  // Makes light `light` as the first child of parent, named `name` (with the light's
  // number when it belongs to an element). With element -1 it lies in world coordinates;
  // otherwise in the frame of that element (mirrored when isBase). Nothing when the
  // parent carries the no-update tag. 0, or 10020 (light), 10023 (target null), 10024
  // (target tag), 10034 (host layer), 10059 (a mapped light without an integer type),
  // 10022 (a missing name resource) or the mapper's memory status; a light that fails
  // before it is inserted is freed.
  [[nodiscard]] int32_t createLight(host::BaseObject* parent, int32_t light, int32_t element,
                                    const host::String& name, bool isBase);

 private:
  // The light's object, not inserted: the mapped one (outMapped) or a new plain light;
  // its host light type in outKind. On failure outObject is nullptr.
  int32_t makeLightObject(int32_t light, host::BaseObject*& outObject, int32_t& outKind, bool& outMapped);
  // The host layer of the light's element, when splitting by layer; 0 or 10034.
  int32_t assignElementLayer(host::BaseObject* object, int32_t light);

  SceneLoader& loader_;
  ImportOptions& options_;
  MaterialBuilder& materials_;
  MapperContext context_;
  ObjectTools tools_;
};

}  // namespace talvo
