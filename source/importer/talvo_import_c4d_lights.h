// The light builder: prepares the light-parameter mapper and makes light objects that
// carry the mapped parameters of the scene's lights. The hierarchy and polygon builders
// ask it for an element's lights where the element's objects are made; it puts none there.
#pragma once

#include <cstdint>

#include "host/text.h"
#include "talvo_import_xmlmap_light.h"

namespace host {
class BaseObject;
}

namespace talvo {

class MaterialBuilder;
class SceneLoader;
struct ImportOptions;

class LightBuilder {
 public:
  // Makes the light-parameter mapper, which prints its banner.
  LightBuilder(SceneLoader& loader, ImportOptions& options, MaterialBuilder& materials)
      : loader_(loader), options_(options), materials_(materials) {}

  // Gives the mapper the run's length factor and the texture folder that the materials
  // builder settled; after prepareMaterials, before any light is built. Tables that could
  // not be rebuilt for lack of memory make buildMappedLight return the mapper's status.
  void prepareMapper();

  // A new light object, not inserted, with the mapped parameters of the scene's light, in
  // outLight; nullptr when the light has no recognised parameters. 0, or
  // kStatusOutOfMemory when the mapping tables, the light's channel tree, the object or a
  // gradient could not get memory (outLight is then nullptr).
  [[nodiscard]] int32_t buildMappedLight(int32_t light, host::BaseObject*& outLight);

  // Called for a placed element whose lights belong under parent; makes none, answers 0.
  [[nodiscard]] int32_t buildElementLights(host::BaseObject* parent, int32_t element, bool isBase,
                                           const host::String& name) {
    return 0;
  }

 private:
  SceneLoader& loader_;
  ImportOptions& options_;
  MaterialBuilder& materials_;
  MapperContext context_;
};

}  // namespace talvo
