// The camera builder: a host camera with a target null and a target tag for every camera
// of the scene, under the cameras null and, for cameras of a camera set, under that set's
// null. The camera the exporter names "ACCamera_0" (the view that was active when the
// scene was exported) becomes the camera of a view that has none.
#pragma once

#include <cstdint>

#include "talvo_import_c4d_objects.h"

namespace host {
class BaseObject;
}

namespace talvo {

class SceneLoader;
struct ImportOptions;

// String resources: the status text of the phase and the name of the cameras null.
constexpr int32_t kStatusCamerasText = 10906;
constexpr int32_t kCamerasNullName = 13001;

class CameraBuilder {
 public:
  CameraBuilder(const SceneLoader& loader, const ImportOptions& options)
      : loader_(loader), options_(options), tools_(loader, options) {}

  // The cameras phase, from the last camera to the first, with the cancel check and the
  // progress after each. 0 when importCameras is off, there is no camera, or the cameras
  // null is locked by a no-update tag; else 10022 for a missing resource string, 10017
  // when the cameras null cannot be had, 14001 on a cancel, or buildCamera's status.
  // Cameras made before a failure stay.
  [[nodiscard]] int32_t buildCameras();

  // Camera `index` under parent, or under its camera set's null there (found or made in
  // every mode); nothing when that null is locked by a no-update tag. 0, or 10019 (set
  // null), 10022 (resource string), 10021 (camera), 10023 (target null) or 10024 (target
  // tag); a camera whose target null or tag cannot be had is not inserted.
  [[nodiscard]] int32_t buildCamera(host::BaseObject* parent, int32_t index);

 private:
  [[nodiscard]] int32_t buildAll();

  const SceneLoader& loader_;
  const ImportOptions& options_;
  ObjectTools tools_;
};

}  // namespace talvo
