// The cameras of whole imports run through the controller: the cameras null and the
// camera-set nulls, names by file version, placement, focal length, targets, the active
// view's camera, the cancel check and every allocation failure of the phase.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <sstream>

#include "host/app.h"
#include "host/dialog.h"
#include "host/document_file.h"
#include "host/resource.h"
#include "host/scene.h"
#include "host/ui.h"
#include "loader_fixture.h"
#include "talvo_import_c4d_cameras.h"
#include "talvo_import_c4d_controller.h"
#include "talvo_import_c4d_dialog.h"
#include "talvo_import_c4d_message.h"
#include "talvo_import_c4d_tag_nosort.h"
#include "talvo_import_c4d_tag_noupdate.h"
#include "talvo_import_c4d_tag_null.h"
#include "talvo_import_c4d_tag_talvo.h"

namespace {

using namespace talvo_test;

// "ACCamera_0" on its own, and "Street" (number 0) and "Garden" (number 2) in the camera
// set "Views"; the scene box centres on (100, 50, 200). Files before 2.20 take positions
// and targets from the points, and have neither numbers nor sets.
ts::SceneDescription cameraScene(int32_t version = ts::kVersion250) {
  ts::SceneDescription d;
  d.header.version = version;
  d.info.sceneBox = {0, 0, 0, 200, 100, 400};
  d.points = {{10, 20, 30}, {40, 50, 60}};
  d.cameraSets = {{"Views"}};
  d.cameras = {
      {.name = "ACCamera_0",
       .positionPoint = 0,
       .targetPoint = 1,
       .position = {10, 20, 30},
       .target = {40, 50, 60},
       .fieldAngle = 90,
       .roll = 30},
      {.name = "Street", .position = {-5, 0, 0}, .target = {5, 0, 0}, .fieldAngle = 60, .cameraSetIndex = 0},
      {.name = "Garden", .cameraNumber = 2, .position = {0, 0, 0}, .target = {0, 0, 9}, .cameraSetIndex = 0}};
  return d;
}

class Cameras : public ::testing::Test {
 protected:
  void SetUp() override {
    host::app::setPluginFolder(TALVO_BINARY_DIR "/plugins/TALVO_import_r16");
    host::app::setDocumentsFolder(temp_.file("documents"));
    ASSERT_TRUE(host::initResource(TALVO_SOURCE_RES_DIR));
    ASSERT_TRUE(talvo::registerTalvoTag() && talvo::registerNewNullTag() && talvo::registerNoSortTag() &&
                talvo::registerNoUpdateTag() &&
                talvo::registerObjectNode());
    host::app::setConsoleSink([](const host::String&) {});
    freshDocument();
  }
  void TearDown() override {
    controller_.reset();
    host::app::setDialogUser(nullptr);
    host::app::setKeySource(nullptr);
    host::app::resetDocuments();
    host::app::resetPlugins();
    host::app::reset();
  }

  void freshDocument() {
    controller_.reset();
    host::app::resetDocuments();
    document_ = host::BaseDocument::alloc();
    host::insertBaseDocument(document_);
  }

  // Imports the scene into the document with the options set as named, sorting off so
  // the order is the builder's.
  int32_t import(const ts::SceneDescription& scene, std::vector<std::pair<const char*, int32_t>> sets = {}) {
    sets.insert(sets.begin(), {"sortObjects", 0});
    const std::string file = temp_.file("House.TALVO");
    if (!ts::writeSceneFile(scene, file)) return -1;
    // Every import starts from the factory settings, not from the last one confirmed.
    host::app::resetWorldPreferences();
    host::app::setDialogUser([=](host::GeModalDialog& dialog) {
      for (const auto& [name, value] : sets)
        EXPECT_TRUE(host::userSet(dialog, talvo::findOption(name)->key, host::HostValue::integer(value)))
            << name;
      host::userPress(dialog, host::kDialogOk);
    });
    controller_ = std::make_unique<talvo::ImportController>();
    return controller_->runImport(document_, true, host::Filename(file));
  }

  // The tree below the import root, one line per object: indent and name.
  std::string outline() const {
    std::ostringstream out;
    std::function<void(const host::BaseObject*, int)> walk = [&](const host::BaseObject* o, int depth) {
      for (; o; o = o->getNext()) {
        out << std::string(size_t(depth) * 2, ' ') << o->getName() << "\n";
        walk(o->getDown(), depth + 1);
      }
    };
    walk(document_->getFirstObject()->getDown(), 0);
    return out.str();
  }

  host::BaseObject* named(const host::String& name) const {
    for (host::BaseObject* o : document_->allObjects())
      if (o->getName() == name) return o;
    return nullptr;
  }

  std::vector<const host::BaseObject*> camerasOfDocument() const {
    std::vector<const host::BaseObject*> out;
    for (const host::BaseObject* o : document_->allObjects())
      if (o->getType() == host::kObjectCamera) out.push_back(o);
    return out;
  }

  const host::BaseObject* viewCamera() const {
    return document_->getActiveBaseDraw()->getSceneCamera(document_);
  }

  TempFolder temp_;
  host::BaseDocument* document_ = nullptr;
  std::unique_ptr<talvo::ImportController> controller_;
};

void expectNear(const host::Vector& got, const host::Vector& want) {
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
  EXPECT_NEAR(got.z, want.z, 1e-9);
}

TEST_F(Cameras, CamerasSitUnderTheirSetsWithTheirTargets) {
  const double radians = std::numbers::pi / 180.0;
  struct Camera {
    const char* name;
    host::Vector position;
    double bank;
    double focus;
    host::Vector target;
  };
  struct Case {
    int32_t centerAtOrigin;
    host::Vector shift;  // what every position loses
  };
  const Camera cameras[] = {
      // 36 / (2 tan 45°) = 18.
      {"ACCamera_0", {10, 20, 30}, -30 * radians, 18.0, {40, 50, 60}},
      {"Street", {-5, 0, 0}, 0.0, 18.0 / std::tan(30 * radians), {5, 0, 0}},
      {"Garden :: 2", {0, 0, 0}, 0.0, 18.0 / std::tan(30 * radians), {0, 0, 9}},
  };
  for (const Case c : {Case{0, {0, 0, 0}}, Case{1, {100, 50, 200}}}) {
    SCOPED_TRACE(c.centerAtOrigin ? "centred at the origin" : "in place");
    freshDocument();
    ASSERT_EQ(import(cameraScene(), {{"centerAtOrigin", c.centerAtOrigin}}), talvo::kStatusOk);
    // Two cameras of one set share its null, made once although this is no update.
    EXPECT_EQ(outline(),
              "Cameras\n"
              "  ACCamera_0\n"
              "  ACCamera_0 :: Target\n"
              "  Views\n"
              "    Street\n"
              "    Street :: Target\n"
              "    Garden :: 2\n"
              "    Garden :: 2 :: Target\n");
    const host::BaseTag* noSort = named("Cameras")->getTag(talvo::kTagNoSort);
    ASSERT_NE(noSort, nullptr);
    EXPECT_EQ(noSort->getData().getInt32(talvo::kNoSortKeepOrder), 1);

    for (const Camera& want : cameras) {
      SCOPED_TRACE(want.name);
      const host::BaseObject* camera = named(want.name);
      ASSERT_NE(camera, nullptr);
      EXPECT_EQ(camera->getType(), host::kObjectCamera);
      const host::Vector shift = c.shift;
      auto shifted = [&](const host::Vector& v) {
        return host::Vector{v.x - shift.x, v.y - shift.y, v.z - shift.z};
      };
      expectNear(camera->getRelPos(), shifted(want.position));
      expectNear(camera->getRelRot(), {0.0, 0.0, want.bank});
      const host::Container& data = camera->getData();
      EXPECT_EQ(*data.getValue(host::kCameraProjection), host::HostValue::integer(0));
      EXPECT_NEAR(data.getValue(host::kCameraFocus)->getReal(), want.focus, 1e-9);
      EXPECT_EQ(*data.getValue(host::kCameraAperture), host::HostValue::real(36.0));

      const host::BaseTag* tag = camera->getTag(host::kTagTarget);
      ASSERT_NE(tag, nullptr);
      const host::BaseObject* target =
          host::linkedObject(*tag->getData().getValue(host::kTargetTagLink), document_);
      ASSERT_NE(target, nullptr);
      EXPECT_EQ(target->getName(), camera->getName() + " :: Target");
      EXPECT_EQ(target->getType(), host::kObjectNull);
      EXPECT_EQ(target->getUp(), camera->getUp());
      expectNear(target->getRelPos(), shifted(want.target));
    }
  }
}

TEST_F(Cameras, CameraNumbersNameCamerasFromVersion220On) {
  struct Case {
    int32_t version;
    int32_t number;
    const char* name;
  };
  const Case cases[] = {
      {ts::kVersion213, 3, "Garden"},  // no number in the file
      {ts::kVersion220, 3, "Garden :: 3"}, {ts::kVersion220, 0, "Garden"},
      {ts::kVersion250, 0, "Garden"},      {ts::kVersion250, 12, "Garden :: 12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " number " + std::to_string(c.number));
    freshDocument();
    ts::SceneDescription scene = cameraScene(c.version);
    scene.cameras = {{.name = "Garden", .cameraNumber = c.number, .fieldAngle = 60}};
    ASSERT_EQ(import(scene), talvo::kStatusOk);
    EXPECT_EQ(outline(), std::string("Cameras\n  ") + c.name + "\n  " + c.name + " :: Target\n");
  }
}

// The camera named "ACCamera_0" becomes the camera of the active view only when the view
// has none and is in mode 0; a view that gets none is framed on the new scene.
TEST_F(Cameras, TheExportersViewCameraBecomesTheViewsCamera) {
  struct Case {
    const char* what;
    const char* cameraName;
    bool ownCamera;  // the view already looks through a camera of the document
    host::HostValue mode;
    int32_t importCameras;
    const char* looksThrough;  // "" for no camera
  };
  const Case cases[] = {
      {"a new view", "ACCamera_0", false, host::HostValue::integer(0), 1, "ACCamera_0"},
      {"a view with a camera keeps it", "ACCamera_0", true, host::HostValue::integer(0), 1, "Own"},
      {"a view in mode 1", "ACCamera_0", false, host::HostValue::integer(1), 1, ""},
      {"a mode of real 0 is no integer 0", "ACCamera_0", false, host::HostValue::real(0.0), 1, ""},
      {"no camera of that name", "ACCamera_1", false, host::HostValue::integer(0), 1, ""},
      {"cameras not imported", "ACCamera_0", false, host::HostValue::integer(0), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshDocument();
    host::BaseDraw* view = document_->getActiveBaseDraw();
    if (c.ownCamera) {
      host::BaseObject* own = host::BaseObject::alloc(host::kObjectCamera);
      own->setName("Own");
      document_->insertObject(own, nullptr, nullptr);
      view->setSceneCamera(own);
    }
    view->getDataInstance().setValue(host::kViewMode, c.mode);
    ts::SceneDescription scene = cameraScene();
    scene.cameras[0].name = c.cameraName;
    ASSERT_EQ(import(scene, {{"importCameras", c.importCameras}}), talvo::kStatusOk);

    const host::BaseObject* camera = viewCamera();
    EXPECT_EQ(camera ? camera->getName() : "", c.looksThrough);
    EXPECT_EQ(view->framings(), camera ? 0 : 1);
    EXPECT_EQ(camerasOfDocument().size(), size_t(c.importCameras ? 3 : 0) + (c.ownCamera ? 1 : 0));
    EXPECT_EQ(named("Cameras") != nullptr, c.importCameras != 0);
  }
}

// Escape held once the cameras phase shows its status text, answered Yes: the phase ends
// with the cancel after the first camera it built (the last of the file), which stays.
TEST_F(Cameras, CancelEndsThePhaseAfterACamera) {
  const host::String phaseText = host::loadString(talvo::kStatusCamerasText);
  host::app::setKeySource(
      [&](int32_t key) { return key == host::kKeyEscape && host::app::statusBar().text == phaseText; });
  host::app::setBoxResponder([](int32_t, const host::String&) { return host::kAnswerYes; });
  EXPECT_EQ(import(cameraScene()), talvo::kStatusCancelled);
  host::app::setBoxResponder(nullptr);
  EXPECT_EQ(outline(),
            "Cameras\n"
            "  Views\n"
            "    Garden :: 2\n"
            "    Garden :: 2 :: Target\n");
}

// Every allocation of an import of the cameras fails in turn: each run ends with success
// or the status of what could not be had, leaks nothing, and leaves no camera without its
// target in the document. Each place of the phase that allocates is met.
TEST_F(Cameras, EveryAllocationFailureEndsWithItsStatus) {
  const std::set<int32_t> memoryStatuses = {
      talvo::kStatusOutOfMemory, talvo::kStatusIndexMemory,  talvo::kStatusImportDialog,
      talvo::kStatusMarkerTag,   talvo::kStatusRootNull,     talvo::kStatusGroupNull,
      talvo::kStatusCamerasNull, talvo::kStatusCameraObject, talvo::kStatusTargetNull,
      talvo::kStatusTargetTag,   talvo::kStatusMaterial};
  std::set<int32_t> seen;
  bool reached = true;
  for (int64_t n = 1; reached && n < 5000; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    controller_.reset();
    host::app::resetDocuments();
    const int64_t live = host::app::liveAllocations();
    document_ = host::BaseDocument::alloc();
    host::insertBaseDocument(document_);
    const int64_t start = host::app::allocationCount();
    host::app::failAllocationAt(n);
    const int32_t status = import(cameraScene());
    host::app::failAllocationAt(0);
    reached = host::app::allocationCount() - start >= n;
    EXPECT_TRUE(status == talvo::kStatusOk || memoryStatuses.count(status))
        << talvo::statusName(status) << " " << status;
    seen.insert(status);

    for (const host::BaseObject* camera : camerasOfDocument()) {
      const host::BaseTag* tag = camera->getTag(host::kTagTarget);
      ASSERT_NE(tag, nullptr) << camera->getName();
      EXPECT_NE(host::linkedObject(*tag->getData().getValue(host::kTargetTagLink), document_), nullptr);
    }
    host::BaseDocument* loaded = host::documentFromJson(host::documentToJson(*document_, true));
    EXPECT_NE(loaded, nullptr);
    host::BaseDocument::free(loaded);

    controller_.reset();
    host::app::resetDocuments();
    document_ = nullptr;
    EXPECT_EQ(host::app::liveAllocations(), live) << "allocations left";
    if (!reached) {
      EXPECT_EQ(status, talvo::kStatusOk);
    }
  }
  EXPECT_FALSE(reached) << "the import never got past its failing allocation";
  for (int32_t status : {talvo::kStatusCamerasNull, talvo::kStatusGroupNull, talvo::kStatusCameraObject,
                         talvo::kStatusTargetNull, talvo::kStatusTargetTag})
    EXPECT_TRUE(seen.count(status)) << talvo::statusName(status);
}

}  // namespace
