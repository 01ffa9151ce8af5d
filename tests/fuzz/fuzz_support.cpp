/*
 * Gives the fuzz targets and the seed writer a shared per-process scratch folder, one-time host
 * set-up, plug-in registration, a scripted import and a reset back to a clean host. The scratch
 * folder is made on the first call to scratchFolder and removed when the process ends. runImport
 * points the preferences and documents folders at a "run" subfolder and installs a dialog user
 * that answers the instance dialog with every instance and any other dialog with every import
 * option on. resetHost clears documents, plug-ins and that subfolder, so registerPlugins must run
 * again before the next import. seedScenes builds the scene descriptions the seeds come from.
 */
#include "fuzz_support.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/app.h"
#include "host/dialog.h"
#include "host/resource.h"
#include "scenegen/scenegen.h"
#include "talvo_import_c4d_controller.h"
#include "talvo_import_c4d_instance_dialog.h"
#include "talvo_import_c4d_melange.h"
#include "talvo_import_c4d_message.h"
#include "talvo_import_c4d_options.h"
#include "talvo_import_c4d_tag_nosort.h"
#include "talvo_import_c4d_tag_noupdate.h"
#include "talvo_import_c4d_tag_null.h"
#include "talvo_import_c4d_tag_talvo.h"

namespace talvo_fuzz {
namespace {

namespace fs = std::filesystem;

// Set-up failures abort instead of returning, so a broken host cannot pass as a run of inputs that
// found nothing.
[[noreturn]] void fatal(const std::string& what) {
  std::fprintf(stderr, "fuzz set-up failed: %s\n", what.c_str());
  std::abort();
}

// Owns the scratch folder; its only instance is a function-local static in scratchFolder, so the
// destructor runs at normal process exit.
class Scratch {
 public:
  Scratch() {
    // The process id in the folder name keeps processes fuzzing at the same time from sharing or
    // removing each other's files.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    path_ = (base / ("talvo_fuzz_" + std::to_string(::getpid()))).string();
    std::error_code ec;
    // The error_code overload turns a failure into a fatal message that names the path, instead of
    // an exception.
    fs::create_directories(path_, ec);
    if (ec) fatal("cannot make " + path_);
  }
  ~Scratch() {
    // A destructor must not throw, so a failed removal is ignored.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string path_;
};

// Only this subfolder is removed by resetHost; scratch files written beside it stay.
std::string runFolder() { return scratchFolder() + "/run"; }

// The options an import is confirmed with, parents before the options they enable.
const char* const kOptionsOn[] = {
    "importLights",   "importCameras",  "createInstances",      "createMaterials",  "assignMaterials",
    "useTextures",    "createUVW",      "phong",                "normalsCommand",   "optimize",
    "optimizePoints", "optimizeUnusedPoints", "optimizePolygons", "untriangulate",  "sortObjects",
    "sortOption",
};

// Sets each option in kOptionsOn to 1 in list order and then presses OK. A name that findOption no
// longer knows is fatal, so a renamed option cannot silently drop out of the fuzzed set. The
// result of userSet is ignored because the dialog refuses values for gadgets it has disabled.
void answerOptions(host::GeModalDialog& dialog) {
  for (const char* name : kOptionsOn) {
    const talvo::OptionInfo* option = talvo::findOption(name);
    if (!option) fatal(std::string("no option ") + name);
    // A gadget the file's facts disable keeps its value; that is the dialog's rule.
    (void)host::userSet(dialog, option->key, host::HostValue::integer(1));
  }
  host::userPress(dialog, host::kDialogOk);
}

// Every library part as instances, with their sources, through the column actions.
void answerInstances(host::GeModalDialog& dialog) {
  // One gadget value switches on every library part as an instance, and OK then closes the dialog.
  host::userSet(dialog, talvo::kGadgetAllInstances, host::HostValue::integer(1));
  host::userPress(dialog, host::kDialogOk);
}

}  // namespace

// The static is made on the first call, so the folder exists before any path is handed out, and
// every caller gets the same path.
const std::string& scratchFolder() {
  static Scratch scratch;
  return scratch.path_;
}

std::string writeScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  // trunc makes sure that a shorter input does not keep the tail of the previous run's bytes.
  const std::string path = scratchFolder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  // Closing before the check makes a write error that shows up only on flush reach fatal too.
  out.close();
  if (!out) fatal("cannot write " + path);
  return path;
}

void setUpHost() {
  // Later calls return at once; the library loaded by dlopen and the resources stay in place for
  // the whole process.
  static bool done = false;
  if (done) return;
  done = true;
  if (!host::initResource(TALVO_SOURCE_RES_DIR)) fatal("cannot load the resources");
  host::app::setPluginFolder(TALVO_PLUGIN_DIR);
  host::app::setConsoleSink([](const host::String&) {});
  const std::string melange = talvo::MaterialLibrary::libraryPath().string();
  // RTLD_NOW resolves every symbol at load, so a missing one fails here with dlerror's text. The
  // handle is never closed, so the library stays loaded.
  if (!dlopen(melange.c_str(), RTLD_NOW | RTLD_LOCAL)) fatal("cannot load " + melange + ": " + dlerror());
}

void registerPlugins() {
  // The || chain stops at the first registration that fails and aborts, so no run goes on with
  // only some of the tags.
  if (!talvo::registerTalvoTag() || !talvo::registerNewNullTag() || !talvo::registerNoSortTag() ||
      !talvo::registerNoUpdateTag() || !talvo::registerObjectNode())
    fatal("cannot register the plug-in's tags");
}

// The folders and the console sink are set again on every call, because resetHost removes the run
// folder and resets the app between runs.
int32_t runImport(host::BaseDocument* document, const std::string& sceneFile) {
  const std::string run = runFolder();
  host::app::setPreferencesFolder(host::Filename(run + "/prefs"));
  host::app::setDocumentsFolder(host::Filename(run + "/documents"));
  host::app::setConsoleSink([](const host::String&) {});
  // The dialog is picked by resource id: only the instance dialog gets answerInstances, and every
  // other dialog is treated as the options dialog.
  host::app::setDialogUser([](host::GeModalDialog& dialog) {
    if (dialog.resourceId() == talvo::kInstanceDialogResource) {
      answerInstances(dialog);
    } else {
      answerOptions(dialog);
    }
  });
  talvo::ImportController controller;
  return controller.runImport(document, true, host::Filename(sceneFile));
}

// The dialog user and the file selection are cleared before documents and plug-ins are reset. The
// console sink is set again after app::reset so later output stays silent. Removal errors of the
// run folder are ignored.
void resetHost() {
  host::app::setDialogUser(nullptr);
  host::app::setFileSelection(nullptr);
  host::app::resetDocuments();
  host::app::resetPlugins();
  host::app::reset();
  host::app::setConsoleSink([](const host::String&) {});
  std::error_code ec;
  fs::remove_all(runFolder(), ec);
}

std::vector<std::pair<std::string, ts::SceneDescription>> seedScenes() {
  // Two fixed scenes come first, followed by 6 versions × 2 precisions, which makes 14 entries.
  std::vector<std::pair<std::string, ts::SceneDescription>> scenes;
  scenes.emplace_back("example", talvo::scenegen::makeExampleScene());
  scenes.emplace_back("kinds", talvo::scenegen::makeKindsScene());

  // A small scene with a record in every section, for each version the reader takes.
  const int32_t versions[] = {ts::kVersion210, ts::kVersion211, ts::kVersion212,
                              ts::kVersion213, ts::kVersion220, ts::kVersion250};
  for (const int32_t version : versions) {
    for (const bool doublePrecision : {false, true}) {
      ts::SceneDescription s;
      s.header.version = version;
      s.header.doublePrecision = doublePrecision;
      s.header.fileUnitCode = 2;
      s.header.fileUnit = 0.01;
      s.info.sceneBox = {0, 0, 0, 400, 300, 200};
      s.shaders = {{"Brick", 0, 1, {0.5, 0.25, 0.125}}, {"Glass", -1, 2, {0, 0, 1}}};
      s.textures = {{"brick", "C:\\Textures\\brick.png", talvo::scenegen::brickTexturePng(), {}}};
      ts::ShaderInternalRecord textured;
      textured.present = true;
      textured.textureName = "brick";
      textured.angle = 90;
      textured.flagA = true;
      ts::ShaderInternalRecord plain;
      plain.hasExtras = true;
      s.shaderInternals = {textured, plain};
      // Parameter sets and camera sets are written only from version 220 on; for earlier versions
      // the camera below uses set index -1.
      if (version >= ts::kVersion220) {
        ts::ParameterSet set;
        set.entries = {{"C4D_chSize_HorSize", 1, 250.0, "", 1, 1, {}, {}},
                       {"C4D_CHCOLOR_COLOR_2", 3, 0, "", 1, 3, {0.1, 0.2, 0.3}, {}},
                       {"C4D_CHTEXT_NAMES", 4, 0, "", 2, 1, {}, {"a", "b"}},
                       {"Other_name", 2, 0, "text", 1, 1, {}, {}}};
        s.shaderC4D = {set, ts::ParameterSet{}};
        s.cameraSets = {{"Views"}};
      }
      s.classes = {{12, "Wall"}, {7, "Lamp"}};
      s.stories = {{0, "Ground Floor", {0, 0}}};
      s.layers = {{"Walls"}, {"Lighting"}};
      ts::ElementRecord wall;
      wall.name = "Wall 1";
      ts::ElementRecord window;
      window.name = "Window 1";
      window.placed = true;
      window.libraryName = "Window 90";
      window.position = {100, 200, 300};
      window.angle = 180;
      window.size = {90, 10, 120};
      window.baseSize = {45, 10, 60};
      ts::ElementRecord lamp;
      lamp.layerIndex = 1;
      lamp.classIndex = 1;
      lamp.name = "Lamp 1";
      s.elements = {wall, window, lamp};
      // Bits 0, 1 and 2 of i give x, y and z, so points 0–7 are the corners of a unit cube; for
      // example i=5 gives (1,0,1). The ninth point, at index 8, is the one sun.colorPoint refers
      // to.
      for (int i = 0; i < 8; ++i) s.points.push_back({double(i & 1), double((i >> 1) & 1), double(i >> 2)});
      s.points.push_back({0.5, 0.5, 1.0});
      // A quad, a triangle and a six-point polygon; each UVW set below has the same number of
      // coordinates as its polygon (4, 3 and 6).
      s.polygons = {{0, 0, {0, 1, 3, 2}, {}}, {1, 1, {4, 5, 6}, {}}, {0, 0, {0, 1, 2, 3, 4, 5}, {}}};
      s.uvws = {{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}},
                {{{0.25, 0.5}, {1, 0}, {0, 1}}, {}},
                {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, {}}};
      s.normals = {{0, 1, 0}};
      ts::LightRecord sun;
      sun.name = "Sun";
      sun.position = {10, 20, 30};
      sun.positionPoint = 1;
      sun.colorPoint = 8;
      sun.targetPoint = 2;
      sun.outerAngle = 60;
      // The bulb starts as a copy of the sun, so it shares the sun's points and angle; it then
      // points at element index 2, the lamp.
      ts::LightRecord bulb = sun;
      bulb.name = "Bulb";
      bulb.kind = 5;
      bulb.elementIndex = 2;
      bulb.lightNumber = 3;
      s.lights = {sun, bulb};
      ts::CameraRecord camera;
      camera.name = "ACCamera_0";
      camera.positionPoint = 3;
      camera.targetPoint = 4;
      camera.position = {1, 2, 3};
      camera.target = {4, 5, 6};
      camera.cameraSetIndex = version >= ts::kVersion220 ? 0 : -1;
      s.cameras = {camera};
      // The name joins the version name and, for double precision, a "-double" suffix.
      scenes.emplace_back("small-" + ts::versionName(version) + (doublePrecision ? "-double" : ""), s);
    }
  }
  return scenes;
}

}  // namespace talvo_fuzz
