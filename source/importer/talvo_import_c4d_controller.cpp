#include "talvo_import_c4d_controller.h"

#include <cmath>

#include "common/small_value.h"
#include "host/dialog.h"
#include "host/file.h"
#include "host/memory.h"
#include "host/resource.h"
#include "host/scene.h"
#include "host/timer.h"
#include "host/ui.h"
#include "talvo_import_c4d_cameras.h"
#include "talvo_import_c4d_cleaner.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_dialog.h"
#include "talvo_import_c4d_instance_dialog.h"
#include "talvo_import_c4d_hierarchy.h"
#include "talvo_import_c4d_lights.h"
#include "talvo_import_c4d_loader.h"
#include "talvo_import_c4d_materials.h"
#include "talvo_import_c4d_optimize.h"
#include "talvo_import_c4d_options.h"
#include "talvo_import_c4d_sort.h"
#include "talvo_import_c4d_status.h"
#include "talvo_import_c4d_tables.h"
#include "talvo_import_c4d_updater.h"
#include "talvo_import_c4d_tag_talvo.h"

namespace talvo {
namespace {

constexpr int32_t kFileSelectionTitle = 16002;
constexpr int32_t kStatusClearing = 10909;
constexpr int32_t kStatusObjects = 10903;
constexpr int32_t kStatusCleaning = 10902;
constexpr int32_t kStatusSorting = 10910;
constexpr int32_t kStatusRefreshing = 10908;
// The origin counts as moved beyond the single-precision value of 1e-6.
constexpr double kOriginTolerance = common::kSmallValue;

}  // namespace

// Every object of one run, created in this order and destroyed in the reverse order of
// the builders that use the earlier ones.
struct ImportController::Run {
  ImportOptions options;
  host::BaseFile file;
  SceneLoader loader{options, file};
  MaterialBuilder materials{loader, options};
  Cleaner cleaner;
  IndexTables tables{loader, options};
  CameraBuilder cameras{loader, options};
  LightBuilder lights{loader, options, materials};
  HierarchyBuilder hierarchy{loader, options, materials, tables, lights};

  int32_t loadTime = 0, prepareTime = 0, matrixTime = 0, polygonsTime = 0, objectsTime = 0, lightsTime = 0,
          camerasTime = 0, cleanTime = 0, optimizeTime = 0, sortTime = 0, refreshTime = 0, totalTime = 0;
  bool undoOpen = false;

  // The phases of a run; those that answer at once build nothing and report success.
  // The texture folder settled here is also where the lights' embedded files go.
  int32_t prepareMaterials() {
    const int32_t rc = materials.prepareMaterials();
    lights.prepareMapper();
    return rc;
  }
  int32_t clearForUpdate() { return cleaner.clearForUpdate(options.updateTarget, options.undo != 0); }
  int32_t buildObjects() { return hierarchy.buildObjects(); }
  int32_t buildInstances() { return hierarchy.buildInstances(); }
  int32_t buildCameras() { return cameras.buildCameras(); }
  int32_t buildLights() { return lights.buildLights(); }
  // Polygon objects that emptied in the clearing and were not filled again go when
  // empty objects are to go; then the nulls this run made that ended up empty. The
  // user's nulls stay.
  int32_t cleanHierarchy() {
    if (options.importMode == kImportUpdate && options.removeEmptyObjects)
      cleaner.removeEmptyPolygonObjects(options.updateTarget);
    return cleaner.cleanHierarchy(options.updateTarget, true, false, false);
  }
  int32_t optimizeTree() { return talvo::optimizeTree(options.updateTarget, keptPolygonObjects(), options); }
  // The import root's tree sorted by name; with `sortOption` only what this import made.
  int32_t sortTree() {
    Sorter sorter(options.targetDocument, options.sortOption != 0);
    return sorter.sortTree(options.updateTarget);
  }
  void removeNewNullTags() { Cleaner::removeNewNullTags(options.updateTarget); }
  // The update check after a file of an unknown version.
  void runUpdateCheck() {
    UpdateInfo info;
    prepareUpdateInfo(info);
    talvo::runUpdateCheck(info);
    releaseUpdateInfo(info);
  }

  // The polygon objects the cleaning kept: the total of the optimizing step's progress.
  int32_t keptPolygonObjects() const { return cleaner.keptPolygonObjects; }

  int32_t run(host::BaseDocument* document, bool fromFileMenu, host::Filename fileName);
  int32_t prepareRoot();
  void printTimingReport() const;
};

ImportController::ImportController() : run_(host::newObject<Run>()) {}

ImportController::~ImportController() {
  if (run_ && run_->undoOpen && run_->options.targetDocument) run_->options.targetDocument->endUndo();
  host::deleteObject(run_);
  host::setMousePointer(host::kPointerNormal);
  statusClear();
}

int32_t ImportController::runImport(host::BaseDocument* document, bool fromFileMenu, const host::Filename& fileName) {
  // A run whose members could not be had cannot start.
  if (!run_) return kStatusOutOfMemory;
  return run_->run(document, fromFileMenu, fileName);
}

int32_t ImportController::Run::run(host::BaseDocument* document, bool fromFileMenu, host::Filename fileName) {
  const host::String title = host::loadString(kFileSelectionTitle);
  if (title.empty()) return kStatusResourceMissing;
  if (!fromFileMenu && !host::fileSelectLoad(fileName, title)) return kStatusCancelled;

  if (const int32_t rc = openSceneFile(fileName, options, file, loader); rc != kStatusOk) return rc;

  {
    cDialog* dialog = host::newObject<cDialog>(options, loader);
    if (!dialog) return kStatusImportDialog;
    const bool confirmed = dialog->open();
    host::deleteObject(dialog);
    // A dialog that cannot be laid out counts as cancelled.
    if (!confirmed) return kStatusCancelled;
  }

  // Read.
  const int32_t t0 = host::timerMilliseconds();
  host::setMousePointer(host::kPointerBusy);
  int32_t readRc = readSceneFile(loader);
  // The file is closed whatever the read gave; the first error wins.
  if (!file.close() && readRc == kStatusOk) readRc = file.getError();
  if (readRc != kStatusOk) return readRc;
  loadTime = host::timerMilliseconds() - t0;

  // Target document.
  if (options.importMode != kImportNewDocument) {
    options.targetDocument = document;
  } else {
    host::BaseDocument* fresh = host::BaseDocument::alloc();
    if (!fresh) return kStatusNewDocument;
    fresh->setDocumentName(options.sceneFilePath.file().string());
    host::insertBaseDocument(fresh);
    host::setActiveDocument(fresh);
    options.targetDocument = fresh;
    fresh->update();
  }
  if (!options.targetDocument) return kStatusNewDocument;

  printLine("%s", kBlockLine);
  if (options.undo) undoOpen = options.targetDocument->startUndo();
  if (const int32_t rc = prepareRoot(); rc != kStatusOk) return rc;

  // Instances.
  if (options.createInstances) {
    if (const int32_t rc = tables.findLibraryGroups(); rc != kStatusOk) return rc;
    if (tables.groupCount() != 0) {
      cDlgInstance* dialog = host::newObject<cDlgInstance>(tables);
      if (!dialog) return kStatusInstanceDialog;
      const bool confirmed = dialog->open();
      const bool failed = dialog->setupFailed();
      host::deleteObject(dialog);
      // A dialog that could not hold its rows ends the run; a cancelled one only the
      // instances.
      if (failed) return kStatusInstanceDialog;
      if (!confirmed || tables.chosenGroupCount == 0) {
        options.createInstances = 0;
      } else if (tables.buildInstanceTables() != kStatusOk) {
        return kStatusInstanceTables;
      }
    }
  }

  const int32_t t1 = host::timerMilliseconds();
  host::setMousePointer(host::kPointerBusy);

  // Option adjustments.
  if (loader.header.version < kV250) options.splitByElement = 0;
  if (loader.uvwStored() == 0) options.createUVW = 0;
  if (loader.count(Section::normal) == 0) options.useFileNormals = 0;
  options.noMaterialsFlag = 0;
  if (!options.createMaterials) {
    options.assignMaterials = 0;
    options.noMaterialsFlag = 1;
  }
  if (!options.splitByMaterial) {
    options.materialSplitMode = 1;
  } else if (options.materialSplitMode == 0) {
    options.removeEmptyObjects = 1;
  }

  if (const int32_t rc = prepareMaterials(); rc != kStatusOk) return rc;
  options.reservedFlag12106 = 0;
  options.useFileNormals = 0;

  if (options.nameSeparator.empty()) options.nameSeparator = "::";
  const char* space = options.separatorSpaces ? " " : "";
  options.separatorText = space + options.nameSeparator + space;

  // Index tables.
  const int32_t t2 = host::timerMilliseconds();
  if (const int32_t rc = tables.buildElementPolygons(); rc != kStatusOk) return rc;
  if (options.splitByMaterial) {
    if (const int32_t rc = tables.buildShaderPolygons(); rc != kStatusOk) return rc;
    if (options.splitByStory) {
      if (const int32_t rc = tables.buildStoryShaderTable(); rc != kStatusOk) return rc;
    }
    if (options.splitByClass) {
      if (const int32_t rc = tables.buildClassShaderTable(); rc != kStatusOk) return rc;
    }
  }
  matrixTime = host::timerMilliseconds() - t2;

  cleaner.document = options.targetDocument;
  if (options.importMode == kImportUpdate) {
    statusText(kStatusClearing);
    const int32_t clearRc = clearForUpdate();
    if (clearRc == kStatusOk) {
      printLine("%d Object Deleted", cleaner.clearedObjects);
      printLine("%s", kBlockLine);
    }
    statusClear();
    if (clearRc != kStatusOk) return clearRc;
  }
  prepareTime = host::timerMilliseconds() - t2;

  // Objects.
  const int32_t t3 = host::timerMilliseconds();
  options.instancePass = 0;
  options.shaderSplitDone = options.splitByMaterial;
  statusText(kStatusObjects);
  const int32_t objectsRc = buildObjects();
  statusClear();
  if (objectsRc != kStatusOk) return objectsRc;
  polygonsTime = host::timerMilliseconds() - t3;

  // Instances.
  const int32_t t4 = host::timerMilliseconds();
  if (options.createInstances) {
    options.instancePass = 1;
    options.shaderSplitDone = 0;
    options.materialSplitMode = 1;
    if (const int32_t rc = buildInstances(); rc != kStatusOk) return rc;
  }
  objectsTime = host::timerMilliseconds() - t4;

  // Cameras are built before lights; the report lists lights first.
  const int32_t t5 = host::timerMilliseconds();
  options.instancePass = 0;
  if (const int32_t rc = buildCameras(); rc != kStatusOk) return rc;
  camerasTime = host::timerMilliseconds() - t5;

  const int32_t t6 = host::timerMilliseconds();
  if (const int32_t rc = buildLights(); rc != kStatusOk) return rc;
  lightsTime = host::timerMilliseconds() - t6;

  // Cleaning.
  const int32_t t7 = host::timerMilliseconds();
  statusText(kStatusCleaning);
  const int32_t cleanRc = cleanHierarchy();
  statusClear();
  if (cleanRc != kStatusOk) return cleanRc;
  cleanTime = host::timerMilliseconds() - t7;

  // Optimizing.
  const int32_t t8 = host::timerMilliseconds();
  if (options.optimize || options.untriangulate) {
    if (const int32_t rc = optimizeTree(); rc != kStatusOk) return rc;
  }
  optimizeTime = host::timerMilliseconds() - t8;

  // Sorting.
  const int32_t t9 = host::timerMilliseconds();
  statusText(kStatusSorting);
  if (options.sortObjects) {
    printLine("%s", kBlockLine);
    printLine("Sorting....");
    printLine("%s", kBlockLine);
    if (const int32_t rc = sortTree(); rc != kStatusOk) return rc;
  }
  removeNewNullTags();
  statusClear();
  sortTime = host::timerMilliseconds() - t9;

  // Refresh.
  const int32_t t10 = host::timerMilliseconds();
  statusText(kStatusRefreshing);
  host::BaseDocument* target = options.targetDocument;
  target->message(host::kMessageDocumentUpdate);
  host::eventAdd();
  if (options.importMode != kImportUpdate) {
    target->update();
    // A view without a camera of its own is framed on the new scene.
    host::BaseDraw* view = target->getActiveBaseDraw();
    if (view && !view->getSceneCamera(target)) {
      view->viewCall(host::kViewCallNewExtent);
      host::callCommand(host::kCommandFrameScene);
      view->message(host::kMessageDocumentUpdate);
    }
  }
  statusClear();
  refreshTime = host::timerMilliseconds() - t10;

  // A document named after the scene file loses the extension.
  if (options.importMode != kImportUpdate) {
    host::Filename name(target->getDocumentName());
    if (name.checkSuffix("TALVO") || target->getDocumentPath().empty()) {
      name.clearSuffix();
      target->setDocumentName(name.string());
    }
  }

  if (undoOpen) {
    target->endUndo();
    undoOpen = false;
  }
  totalTime = loadTime + (host::timerMilliseconds() - t1);
  printTimingReport();
  return kStatusOk;
}

// The import root: a new null with a marker tag, or in an update the root of the earlier
// import; then the origin bookkeeping and the options written into the marker tag.
int32_t ImportController::Run::prepareRoot() {
  host::BaseDocument* doc = options.targetDocument;
  const host::Filename baseName = [&] {
    host::Filename n = options.sceneFilePath;
    n.clearSuffix();
    return n;
  }();
  host::BaseObject* root = nullptr;
  host::BaseTag* marker = nullptr;
  if (options.importMode != kImportUpdate) {
    if (!doc->getFirstObject()) doc->setDocumentName(options.sceneFilePath.file().string());
    root = host::BaseObject::alloc(host::kObjectNull);
    if (!root) return kStatusRootNull;
    root->setName(baseName.file().string());
    marker = root->makeTag(kTagTalvo);
    if (!marker) {
      host::BaseObject::free(root);
      return kStatusMarkerTag;
    }
    doc->insertObject(root, nullptr, nullptr, true);
    if (options.undo) doc->addUndo(host::kUndoNew, root);
    options.updateTarget = root;
  } else {
    root = options.updateTarget;
    if (!root) return kStatusRootNull;
    for (int32_t oldType : {kTagTalvoOld1, kTagTalvoOld2}) {
      if (host::BaseTag* old = root->getTag(oldType)) {
        // The undo step keeps a copy of the tag; without it the tag stays.
        if (options.undo && !doc->addUndo(host::kUndoDelete, old)) return kStatusIndexMemory;
        host::BaseTag::free(old);
      }
    }
    marker = root->getTag(kTagTalvo);
    if (marker) {
      readStoredCenter(marker->getData(), options);
      options.previousCenterAtOrigin = marker->getData().getInt32(kTagKeyCenterAtOrigin, 0);
    } else {
      marker = root->makeTag(kTagTalvo);
      if (!marker) return kStatusMarkerTag;
      if (options.undo) doc->addUndo(host::kUndoNew, marker);
    }
  }

  // Origin bookkeeping.
  for (int i = 0; i < 3; ++i) {
    options.originOld[i] = options.originNew[i];
    options.originOffset[i] = loader.center[i] - options.originOld[i];
    options.originNew[i] = loader.center[i];
  }
  if (options.previousCenterAtOrigin || options.centerAtOrigin) {
    const double length = std::sqrt(options.originOffset[0] * options.originOffset[0] +
                                     options.originOffset[1] * options.originOffset[1] +
                                     options.originOffset[2] * options.originOffset[2]);
    options.needsShift = length > kOriginTolerance ? 1 : 0;
  } else {
    options.originNew[0] = options.originNew[1] = options.originNew[2] = 0.0;
  }

  // A change is recorded before it is made, so that undo gives back the earlier settings;
  // a change whose copy cannot be had is not made.
  if (options.undo) {
    if (!doc->addUndo(host::kUndoChange, root)) return kStatusIndexMemory;
    if (!doc->addUndo(host::kUndoChange, marker)) return kStatusIndexMemory;
  }
  if (!writeOptionsToTag(marker, options, loader)) return kStatusMarkerTag;
  return kStatusOk;
}

void ImportController::Run::printTimingReport() const {
  const std::pair<const char*, int32_t> lines[] = {
      {"File Load Time:         ", loadTime},     {"Prepare File Time:      ", prepareTime},
      {"Matrix Create Time:     ", matrixTime},   {"Polygons Create Time:   ", polygonsTime},
      {"Objects Create Time:    ", objectsTime},  {"Lights Create Time:     ", lightsTime},
      {"Cameras Create Time:    ", camerasTime},  {"Hierarchy Clean Time:   ", cleanTime},
      {"Optimizing Time:        ", optimizeTime}, {"Sort Time:              ", sortTime},
      {"Refresh Time:           ", refreshTime},  {"Total Run Time:         ", totalTime},
  };
  printLine("%s", kBlockLine);
  for (const auto& [label, milliseconds] : lines)
    printLine("%s%s seconds", label, host::realToString(elapsedSeconds(milliseconds)).c_str());
  printLine("%s", kBlockLine);
}

const ImportOptions& ImportController::options() const { return run_->options; }

void ImportController::reportStatus(int32_t status) {
  showWarning(host::loadString(statusMessageId(status)));
  if (status == kStatusVersionUnknown && run_) run_->runUpdateCheck();
}

}  // namespace talvo
