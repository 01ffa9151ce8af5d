/*
 * Turns import status codes into text for the user and for logs. statusMessageId picks the string
 * resource the user sees. Host file errors get their own block of message ids, and every other
 * status is looked up under its own number. statusName gives a fixed short English label that
 * needs no resources. Named and unnamed negative codes both get labels, but import statuses
 * without a case share one generic label.
 */
#include "talvo_import_c4d_status.h"

namespace talvo {

// The negative codes map in order onto a block of message ids. -1 to -8 give 10800 to 10807, -100
// gives 10808, and -102 to -105 give 10809 to 10812. For example, -104 (kStatusReadPastEnd) gives
// 10811.
int32_t statusMessageId(int32_t status) {
  switch (status) {
    case -1:
      return 10800;
    case -2:
      return 10801;
    case -3:
      return 10802;
    case -4:
      return 10803;
    case -5:
      return 10804;
    case -6:
      return 10805;
    case -7:
      return 10806;
    case -8:
      return 10807;
    case -100:
      return 10808;
    case -102:
      return 10809;
    case -103:
      return 10810;
    case -104:
      return 10811;
    case -105:
      return 10812;
    default:
      // Every other value, including 0 and the import statuses, is returned unchanged because it
      // is already its own resource id. For example, 10037 stays 10037.
      return status;
  }
}

// Every return is a string literal, so the pointer stays valid for the whole program and callers
// may keep it without copying.
const char* statusName(int32_t status) {
  switch (status) {
    case kStatusOk:
      return "ok";
    case kStatusFileOpen:
      return "file could not be opened";
    // Negative codes without a named constant get a label that carries their number.
    case -2:
      return "file error -2";
    case kStatusTextureTruncated:
      return "texture data truncated";
    case -4:
      return "file error -4";
    case -5:
      return "file error -5";
    case -6:
      return "file error -6";
    case kStatusOutOfMemory:
      return "out of memory";
    case kStatusReadCancelled:
      return "reading cancelled";
    case kStatusReadFailed:
      return "read failed";
    case -102:
      return "file error -102";
    case -103:
      return "file error -103";
    case kStatusReadPastEnd:
      return "file ends too early";
    case -105:
      return "file error -105";
    case kStatusImportDialog:
      return "import dialog not created";
    case kStatusInstanceDialog:
      return "instance dialog not created";
    case kStatusMarkerTag:
      return "marker tag not created";
    case kStatusIndexMemory:
      return "index table memory";
    case kStatusVersionTooOld:
      return "version too old";
    case kStatusVersionUnknown:
      return "version unknown";
    case kStatusNotSceneFile:
      return "not a scene file";
    case kStatusTrailerUnreadable:
      return "trailer unreadable";
    case kStatusDamaged:
      return "index outside its table";
    case kStatusEmptyFile:
      return "empty file";
    case kStatusHeaderUnreadable:
      return "header unreadable";
    case kStatusNewDocument:
      return "new document not created";
    case kStatusUvwMismatch:
      return "polygon and uvw counts differ";
    case kStatusRootNull:
      return "import root not created";
    case kStatusLightsNull:
      return "lights null not created";
    case kStatusCamerasNull:
      return "cameras null not created";
    case kStatusLightObject:
      return "light not created";
    case kStatusCameraObject:
      return "camera not created";
    case kStatusResourceMissing:
      return "resource string missing";
    case kStatusTargetNull:
      return "target null not created";
    case kStatusTargetTag:
      return "target tag not created";
    case kStatusInstanceGroups:
      return "instance groups inconsistent";
    case kStatusTextureTag:
      return "texture tag not created";
    case kStatusGrassTag:
      return "grass tag not created";
    case kStatusMaterial:
      return "material not created";
    case kStatusNormals:
      return "normals command failed";
    case kStatusSortCollect:
      return "sort collection mismatch";
    case kStatusSortParents:
      return "sort parents differ";
    case kStatusOptimize:
      return "optimize command failed";
    case kStatusInstanceTables:
      return "instance tables not built";
    case kStatusLightParameter:
      return "light type not an integer";
    case kStatusCancelled:
      return "cancelled";
    default:
      // Import statuses without a case, such as kStatusPolygonObject (10018), all share this
      // generic label.
      return "import status";
  }
}

}  // namespace talvo
