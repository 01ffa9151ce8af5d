#include "talvo_import_c4d_cameras.h"

#include <cmath>
#include <string_view>

#include "host/resource.h"
#include "host/scene.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_loader.h"
#include "talvo_import_c4d_options.h"
#include "talvo_import_c4d_status.h"

namespace talvo {
namespace {

// The exporter's name for the view that was active when the scene was exported.
constexpr std::string_view kActiveViewCamera = "ACCamera_0";
// Focal lengths are given for a sensor 36 mm wide.
constexpr double kSensorWidth = 36.0;

// Lets the active document's active view look through the camera when it looks through
// none and is in mode 0.
void offerToActiveView(const host::BaseObject* camera) {
  host::BaseDocument* document = host::getActiveDocument();
  host::BaseDraw* view = document ? document->getActiveBaseDraw() : nullptr;
  if (!view || view->getSceneCamera(document)) return;
  const host::HostValue* mode = view->getData().getValue(host::kViewMode);
  if (mode && mode->type() == host::kValueInteger && mode->getInt32() == 0) view->setSceneCamera(camera);
}

}  // namespace

int32_t CameraBuilder::buildCameras() {
  if (!options_.importCameras || loader_.camerasRead() == 0) return kStatusOk;
  statusText(kStatusCamerasText);
  const int32_t rc = buildAll();
  statusClear();
  return rc;
}

int32_t CameraBuilder::buildAll() {
  const host::String name = host::loadString(kCamerasNullName);
  if (name.empty()) return kStatusResourceMissing;
  host::BaseObject* null = tools_.findOrCreateNull(name, options_.updateTarget);
  if (!null) return kStatusCamerasNull;
  if (ObjectTools::hasNoUpdateTag(null)) return kStatusOk;
  if (!tools_.addNoSortTag(null, 1)) return kStatusCamerasNull;

  const int32_t count = loader_.camerasRead();
  for (int32_t i = count - 1; i >= 0; --i) {
    if (const int32_t rc = buildCamera(null, i); rc != kStatusOk) return rc;
    if (cancelRequested()) return kStatusCancelled;
    reportProgress(count - i, count);
  }
  return kStatusOk;
}

int32_t CameraBuilder::buildCamera(host::BaseObject* parent, int32_t index) {
  const CameraRecord& record = loader_.cameras[size_t(index)];
  if (record.cameraSetIndex != -1) {
    // The reader checked the index against the camera sets.
    parent = tools_.findOrCreateNullAlways(loader_.cameraSets[size_t(record.cameraSetIndex)].name, parent);
    if (!parent) return kStatusGroupNull;
    if (ObjectTools::hasNoUpdateTag(parent)) return kStatusOk;
  }
  const host::String targetWord = host::loadString(kTargetNullName);
  if (targetWord.empty()) return kStatusResourceMissing;

  host::BaseObject* camera = host::BaseObject::alloc(host::kObjectCamera);
  if (!camera) return kStatusCameraObject;
  // Files before 2.20 carry no camera number; from 2.20 a number other than 0 tells
  // cameras of the same name apart.
  host::String name = record.name;
  if (loader_.header.version >= kV220 && record.cameraNumber != 0)
    name += options_.separatorText + host::int32ToString(record.cameraNumber);
  camera->setName(name);

  const host::Vector aim{record.target[0], record.target[1], record.target[2]};
  host::BaseObject* target =
      tools_.findOrCreateTargetNull(name + options_.separatorText + targetWord, parent, aim);
  if (!target) {
    host::BaseObject::free(camera);
    return kStatusTargetNull;
  }
  // The tag is made before the camera goes into the document, so that a camera without
  // its target never shows there.
  host::BaseTag* tag = camera->makeTag(host::kTagTarget);
  if (!tag) {
    host::BaseObject::free(camera);
    return kStatusTargetTag;
  }
  tag->getDataInstance().setValue(host::kTargetTagLink, host::linkValue(target));

  host::Vector position{record.position[0], record.position[1], record.position[2]};
  if (options_.centerAtOrigin) {
    position.x -= loader_.center[0];
    position.y -= loader_.center[1];
    position.z -= loader_.center[2];
  }
  camera->setRelPos(position);
  // The bank turns against the roll; 0 - roll keeps a roll of 0 a bank of +0.
  camera->setRelRot({0.0, 0.0, 0.0 - record.roll});
  host::Container& data = camera->getDataInstance();
  data.setInt32(host::kCameraProjection, 0);
  data.setReal(host::kCameraFocus, kSensorWidth / (2.0 * std::tan(record.fieldAngle / 2.0)));
  data.setReal(host::kCameraAperture, kSensorWidth);
  options_.targetDocument->insertObject(camera, parent, nullptr);

  if (record.name == kActiveViewCamera) offerToActiveView(camera);
  return kStatusOk;
}

}  // namespace talvo
