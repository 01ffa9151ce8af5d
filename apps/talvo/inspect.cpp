/*
 * Reads a scene file with the importer's loader, without any dialog, and reports the result as a
 * status line or as a JSON dump of everything the loader read. checkAndRead performs the open and
 * read steps an import performs. loaderJson then walks the loader's header, section counts,
 * records and parameter sets into an ordered JSON object, keeping key order and record order.
 */
#include "inspect.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "host/app.h"
#include "host/file.h"
#include "host/resource.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_loader.h"
#include "talvo_import_c4d_options.h"
#include "talvo_import_c4d_status.h"

namespace talvo_app {
namespace {

using Json = nlohmann::ordered_json;
using namespace talvo;

// Turns a three-element double array into a JSON array [x, y, z].
Json vec3(const double v[3]) {
  return Json::array({v[0], v[1], v[2]});
}

// Works for any record type with polygonCount and polygonIndexSum fields, so shaders, classes,
// stories, layers and elements share it.
template <class R>
void counted(Json& j, const R& r) {
  j["polygonCount"] = r.polygonCount;
  j["polygonIndexSum"] = r.polygonIndexSum;
}

// Lists each entry's key fields and its cells. Entries whose valueType is 4 list their cells as
// strings; all other entries list them as reals.
Json parameterSetJson(const ParameterSet& set) {
  Json entries = Json::array();
  for (const ParameterEntry& e : set.entries) {
    Json cells = Json::array();
    for (const ParameterCell& c : e.cells) {
      if (e.valueType == 4) {
        cells.push_back(c.stringValue);
      } else {
        cells.push_back(c.realValue);
      }
    }
    entries.push_back({
        {"name", e.name},
        {"key",
         {{"prefix", e.key.prefix},
          {"group", e.key.group},
          {"parameter", e.key.parameter},
          {"fullName", e.key.fullName},
          {"index", e.key.index},
          {"recognised", e.key.recognised}}},
        {"valueType", e.valueType},
        {"rows", e.rows},
        {"columns", e.columns},
        {"stringValue", e.stringValue},
        {"realValue", e.realValue},
        {"cells", cells},
    });
  }
  // Set-level fields come first and the entries last, as ordered_json keeps insertion order.
  return {{"infoNumber", set.infoNumber},
          {"shaderName", set.shaderName},
          {"recognisedCount", set.recognisedCount},
          {"entries", entries}};
}

// Builds the whole dump even when status is not OK, so a partial read still shows the header and
// what was read before the failure.
Json loaderJson(int32_t status, const SceneLoader& l) {
  Json j;
  j["status"] = status;
  const SceneHeader& h = l.header;
  j["header"] = {{"version", h.version},
                 {"versionName", h.versionName},
                 {"headerString2", h.headerString2},
                 {"doublePrecision", h.doublePrecision},
                 {"utf8Strings", h.utf8Strings},
                 {"fileUnitCode", h.fileUnitCode},
                 {"fileUnit", h.fileUnit},
                 {"infoNumber", h.infoNumber},
                 {"shaderDataLevel", h.shaderDataLevel}};
  // Names follow the order of the loader's section indexes, so name i labels l.counts[i].
  static constexpr const char* kCountNames[kSectionCount] = {
      "shaderCount", "textureCount", "shaderInternalCount", "shaderC4DCount", "classCount",
      "storyCount",  "layerCount",   "elementCount",        "pointCount",     "uvwCount",
      "normalCount", "polygonCount", "lightCount",          "cameraSetCount", "cameraCount"};
  Json counts;
  for (int32_t i = 0; i < kSectionCount; ++i) counts[kCountNames[i]] = l.counts[size_t(i)];
  j["counts"] = counts;
  // These counts are what the loader actually read or stored, next to the counts the file declared
  // above.
  j["read"] = {{"shadersRead", l.shadersRead()},
               {"texturesRead", l.texturesRead()},
               {"shaderInternalsRead", l.shaderInternalsRead()},
               {"shaderC4DsRead", l.shaderC4DsRead()},
               {"classesRead", l.classesRead()},
               {"storiesRead", l.storiesRead()},
               {"layersRead", l.layersRead()},
               {"elementsRead", l.elementsRead()},
               {"pointsRead", l.pointsRead()},
               {"uvwStored", l.uvwStored()},
               {"normalsRead", l.normalsRead()},
               {"polygonsStored", l.polygonsStored()},
               {"lightsRead", l.lightsRead()},
               {"cameraSetsRead", l.cameraSetsRead()},
               {"camerasRead", l.camerasRead()}};
  j["center"] = vec3(l.center);

  // The reference points into j, so each push_back fills the output in place.
  Json& shaders = j["shaders"] = Json::array();
  for (const ShaderRecord& r : l.shaders) {
    Json s = {{"name", r.name}, {"color", vec3(r.color)}};
    counted(s, r);
    shaders.push_back(s);
  }
  Json& textures = j["textures"] = Json::array();
  // The index also addresses textureData, so "data" gives the size of what was loaded next to the
  // declared dataSize.
  for (size_t i = 0; i < l.textures.size(); ++i) {
    const TextureRecord& r = l.textures[i];
    textures.push_back({{"name", r.name},
                        {"path", r.path.string()},
                        {"fileTitle", r.fileTitle},
                        {"fileName", r.fileName.string()},
                        {"dataSize", r.dataSize},
                        {"data", l.textureData[i].size()}});
  }
  Json& internals = j["shaderInternals"] = Json::array();
  for (const ShaderInternalRecord& r : l.shaderInternals) {
    // extras is copied into a vector so it dumps as a JSON array.
    internals.push_back({{"present", r.present},
                         {"textureName", r.textureName},
                         {"angle", r.angle},
                         {"textureWidth", r.textureWidth},
                         {"textureHeight", r.textureHeight},
                         {"flagA", r.flagA},
                         {"flagB", r.flagB},
                         {"flagC", r.flagC},
                         {"flagD", r.flagD},
                         {"hasExtras", r.hasExtras},
                         {"extras", Json(std::vector<double>(std::begin(r.extras), std::end(r.extras)))}});
  }
  Json& sets = j["shaderC4Ds"] = Json::array();
  for (const ParameterSet& set : l.shaderC4Ds) sets.push_back(parameterSetJson(set));
  Json& classes = j["classes"] = Json::array();
  for (const ClassRecord& r : l.classes) {
    Json c = {{"typeId", r.typeId}, {"name", r.name}};
    counted(c, r);
    classes.push_back(c);
  }
  Json& stories = j["stories"] = Json::array();
  for (const StoryRecord& r : l.stories) {
    Json s = {{"name", r.name}};
    counted(s, r);
    stories.push_back(s);
  }
  Json& layers = j["layers"] = Json::array();
  for (const LayerRecord& r : l.layers) {
    Json s = {{"name", r.name}};
    counted(s, r);
    layers.push_back(s);
  }
  Json& elements = j["elements"] = Json::array();
  for (const ElementRecord& r : l.elements) {
    Json e;
    counted(e, r);
    e["instanceGroup"] = r.instanceGroup;
    e["layerIndex"] = r.layerIndex;
    e["classIndex"] = r.classIndex;
    e["storyIndex"] = r.storyIndex;
    e["name"] = r.name;
    e["placed"] = r.placed;
    e["hasLight"] = r.hasLight;
    e["libraryName"] = r.libraryName;
    e["position"] = vec3(r.position);
    e["angle"] = r.angle;
    e["size"] = vec3(r.size);
    e["baseSize"] = vec3(r.baseSize);
    e["mirrored"] = r.mirrored;
    elements.push_back(e);
  }
  Json& points = j["points"] = Json::array();
  // Points and normals are dumped as bare [x, y, z] arrays, without field names.
  for (const PointRecord& p : l.points) points.push_back({p.x, p.y, p.z});
  Json& uvws = j["uvws"] = Json::array();
  for (const UvwRecord& r : l.uvws) {
    Json uvw = Json::array();
    for (const host::Vector& v : r.uvw) uvw.push_back({v.x, v.y, v.z});
    uvws.push_back({{"vertexCount", r.vertexCount}, {"uvw", uvw}});
  }
  Json& normals = j["normals"] = Json::array();
  for (const NormalRecord& n : l.normals) normals.push_back({n.x, n.y, n.z});
  Json& polygons = j["polygons"] = Json::array();
  for (const PolygonRecord& r : l.polygons) {
    // All four pointIndex slots are written, whatever vertexCount says.
    polygons.push_back(
        {{"shaderIndex", r.shaderIndex},
         {"elementIndex", r.elementIndex},
         {"vertexCount", r.vertexCount},
         {"pointIndex", {r.pointIndex[0], r.pointIndex[1], r.pointIndex[2], r.pointIndex[3]}}});
  }
  Json& lights = j["lights"] = Json::array();
  for (const LightRecord& r : l.lights) {
    lights.push_back({{"elementIndex", r.elementIndex},
                      {"name", r.name},
                      {"position", vec3(r.position)},
                      {"target", vec3(r.target)},
                      {"hostLightType", r.hostLightType},
                      {"shadowType", r.shadowType},
                      {"color", vec3(r.color)},
                      {"brightness", r.brightness},
                      {"spotRadius", r.spotRadius},
                      {"innerAngle", r.innerAngle},
                      {"outerAngle", r.outerAngle},
                      {"falloffDistance", r.falloffDistance},
                      {"falloffRadius", r.falloffRadius},
                      {"innerDistance", r.innerDistance},
                      {"parameters", parameterSetJson(r.parameters)},
                      {"lightNumber", r.lightNumber},
                      {"instanceGroup", r.instanceGroup}});
  }
  Json& cameraSets = j["cameraSets"] = Json::array();
  for (const CameraSetRecord& r : l.cameraSets) cameraSets.push_back({{"name", r.name}});
  Json& cameras = j["cameras"] = Json::array();
  for (const CameraRecord& r : l.cameras) {
    cameras.push_back({{"name", r.name},
                       {"position", vec3(r.position)},
                       {"target", vec3(r.target)},
                       {"fieldAngle", r.fieldAngle},
                       {"roll", r.roll},
                       {"cameraSetIndex", r.cameraSetIndex},
                       {"cameraNumber", r.cameraNumber}});
  }
  return j;
}

// The steps an import takes around its dialog, without the dialog.
int32_t checkAndRead(ImportOptions& options, host::BaseFile& file, SceneLoader& loader,
                     const host::Filename& name) {
  // Returns the first status that is not OK. The file is closed here only on success.
  if (const int32_t rc = openSceneFile(name, options, file, loader); rc != kStatusOk) return rc;
  if (const int32_t rc = readSceneFile(loader); rc != kStatusOk) return rc;
  file.close();
  return kStatusOk;
}

}  // namespace

// Returns 0 only when the read succeeded; the status itself is printed or dumped in either case.
int runInspect(const InspectRequest& request) {
  ImportOptions options;
  options.scale = request.scale;
  options.uvwScale = request.uvwScale;
  host::BaseFile file;
  // The scale options are set before the loader is built from options and file.
  SceneLoader loader(options, file);

  // During a JSON run, console messages are discarded.
  if (request.json) host::app::setConsoleSink([](const host::String&) {});
  const int32_t status = checkAndRead(options, file, loader, host::Filename(request.file));

  if (request.json) {
    // Dumps with an indent of one space and without escaping non-ASCII text; invalid UTF-8 in
    // names is replaced instead of throwing.
    const std::string text = loaderJson(status, loader).dump(1, ' ', false, Json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  } else {
    std::printf("status: %d\n", status);
  }
  std::fflush(stdout);
  // The warning comes after the output is flushed, with the message text loaded from the string id
  // the status maps to.
  if (status != kStatusOk) showWarning(host::loadString(statusMessageId(status)));
  return status == kStatusOk ? 0 : 1;
}

}  // namespace talvo_app
