#include "talvo_import_c4d_lights.h"

#include "talvo_import_c4d_loader.h"
#include "talvo_import_c4d_options.h"
#include "talvo_import_c4d_status.h"

namespace talvo {

void LightBuilder::prepareMapper() {
  context_.prepare(options_.effectiveScale, options_.textureFolder);
}

int32_t LightBuilder::buildMappedLight(int32_t light, host::BaseObject*& outLight) {
  outLight = nullptr;
  if (light < 0 || light >= loader_.lightsRead()) return kStatusOk;
  const ParameterSet& parameters = loader_.lights[size_t(light)].parameters;
  if (parameters.recognisedCount == 0) return kStatusOk;
  if (const int32_t rc = context_.mapper.status(); rc != kStatusOk) return rc;
  LightData data(context_, materials_, parameters, light);
  return data.buildLight(outLight);
}

}  // namespace talvo
