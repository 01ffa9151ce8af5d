// Mapped lights: a host light object made from a light's recognised scene parameters,
// with every parameter of each channel the light names, the scene's values converted
// through the mapper's tables and the table defaults for the rest.
#pragma once

#include <cstdint>

#include "host/filename.h"
#include "host/text.h"
#include "talvo_import_xmlmap.h"
#include "talvo_import_xmlmap_tree.h"

namespace host {
class BaseObject;
}

namespace talvo {

class MaterialBuilder;
struct ParameterSet;

// The mapper and the two values its conversions need, shared by all lights of an import.
struct MapperContext {
  // The tables at the factor the import starts with, before its options are settled.
  MapperContext() : mapper(1.0), lengthScale(1.0), textureFolder("tex") {}

  // The run's length factor (the stored length defaults follow it) and the folder that
  // embedded files are extracted into.
  void prepare(double scale, const host::Filename& folder) {
    mapper.setLengthScale(scale);
    lengthScale = scale;
    textureFolder = folder;
  }

  XmlMapper mapper;
  double lengthScale;
  host::Filename textureFolder;
};

// One light's mapping, alive while that light is processed.
class LightData {
 public:
  // Files the light's entries; extracts the photometric file the entries name.
  LightData(MapperContext& context, MaterialBuilder& materials, const ParameterSet& parameters,
            int32_t lightIndex);
  LightData(const LightData&) = delete;
  LightData& operator=(const LightData&) = delete;

  // A new light object with the mapped parameters, not inserted into any document and
  // owned by the caller, in outLight. 0, or kStatusOutOfMemory when the channel tree, the
  // object or a gradient could not get memory; outLight is then nullptr.
  [[nodiscard]] int32_t buildLight(host::BaseObject*& outLight);

 private:
  // Sets one parameter on the light; a parameter that cannot be mapped is reported and
  // left unset. 0, or kStatusOutOfMemory.
  int32_t applyParam(host::BaseObject* light, const host::String& channel, const host::String& name,
                     const XmlParam& param) const;

  MapperContext& context_;
  int32_t lightIndex_;
  ChannelTable channelTable_;
  ShaderTable shaderTable_;
  ChannelTree tree_;  // after the tables it fills
};

}  // namespace talvo
