// The import controller run directly, with a scripted user for the dialogs.
#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_presets.h"
#include "talvo_import_c4d_updater.h"

namespace {

using namespace talvo_test;

TEST_F(Controller, MergeRunMakesTheRootAndPrintsTheTimingReport) {
  // In mode 1 the view takes no camera from the import.
  document_->getActiveBaseDraw()->getDataInstance().setInt32(host::kViewMode, 1);
  answer({});
  ASSERT_EQ(run(example_), talvo::kStatusOk);
  host::BaseObject* root = document_->getFirstObject();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getName(), "House");
  const host::BaseTag* marker = root->getTag(talvo::kTagTalvo);
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->getData().getString(talvo::kTagKeyFileName), "House.TALVO");
  EXPECT_EQ(marker->getData().getString(talvo::kTagKeyVersionName), "2.50");
  EXPECT_EQ(document_->getDocumentName(), "House");  // an empty document takes the file's name
  EXPECT_EQ(controller_->options().separatorText, " :: ");

  // The twelve report lines follow the last block line but one.
  const char* labels[] = {"File Load Time:         ", "Prepare File Time:      ", "Matrix Create Time:     ",
                          "Polygons Create Time:   ", "Objects Create Time:    ", "Lights Create Time:     ",
                          "Cameras Create Time:    ", "Hierarchy Clean Time:   ", "Optimizing Time:        ",
                          "Sort Time:              ", "Refresh Time:           ", "Total Run Time:         "};
  ASSERT_GE(console_.size(), 14u);
  const size_t first = console_.size() - 13;
  EXPECT_EQ(console_[first - 1], talvo::kBlockLine);
  EXPECT_EQ(console_.back(), talvo::kBlockLine);
  for (size_t i = 0; i < 12; ++i) {
    const std::string& line = console_[first + i];
    EXPECT_EQ(line.rfind(labels[i], 0), 0u) << line;
    EXPECT_EQ(line.substr(line.size() - 8), " seconds") << line;
  }
  EXPECT_EQ(count("Sorting...."), 1u);
  EXPECT_EQ(document_->undoGroupCount(), 1);

  // The active view, which has no camera, is framed on the new scene.
  const host::BaseDraw* view = document_->getActiveBaseDraw();
  EXPECT_EQ(view->viewCalls(), std::vector<int32_t>{host::kViewCallNewExtent});
  EXPECT_EQ(view->framings(), 1);
  EXPECT_EQ(view->messages(), std::vector<int32_t>{host::kMessageDocumentUpdate});
}

TEST_F(Controller, AViewLookingThroughACameraKeepsItsFrame) {
  host::BaseObject* camera = host::BaseObject::alloc(host::kObjectCamera);
  document_->insertObject(camera, nullptr, nullptr);
  document_->getActiveBaseDraw()->setSceneCamera(camera);
  answer({});
  ASSERT_EQ(run(example_), talvo::kStatusOk);
  EXPECT_TRUE(document_->getActiveBaseDraw()->viewCalls().empty());
  EXPECT_EQ(document_->getActiveBaseDraw()->framings(), 0);
}

TEST_F(Controller, StopsWithTheStatusOfEachRefusal) {
  ts::SceneDescription old;
  old.header.version = 20006;
  const std::string oldFile = temp_.file("Old.TALVO");
  ASSERT_TRUE(ts::writeSceneFile(old, oldFile));
  const std::string wrongName = temp_.file("House.txt");
  std::filesystem::copy_file(example_, wrongName);

  struct Case {
    const char* what;
    std::string file;
    bool fromFileMenu;
    bool confirm;
    int32_t status;
    int dialogs;
  };
  const Case cases[] = {
      {"old version", oldFile, true, true, talvo::kStatusVersionTooOld, 0},
      {"no TALVO extension", wrongName, true, true, talvo::kStatusNotSceneFile, 0},
      {"missing file", temp_.file("none.TALVO"), true, true, host::kFileErrorOpen, 0},
      {"dialog cancelled", example_, true, false, talvo::kStatusCancelled, 1},
      {"file selection cancelled", example_, false, true, talvo::kStatusCancelled, 0},
  };
  for (const Case& c : cases) {
    dialogsOpened_ = 0;
    answer({}, c.confirm);
    EXPECT_EQ(run(c.file, c.fromFileMenu), c.status) << c.what;
    EXPECT_EQ(dialogsOpened_, c.dialogs) << c.what;
    EXPECT_EQ(document_->getFirstObject(), nullptr) << c.what << ": nothing is built";
  }
}

TEST_F(Controller, MenuPathTakesTheFileFromTheFileSelection) {
  std::string asked;
  host::app::setFileSelection([&](host::Filename& name, const host::String& title) {
    asked = title;
    name = host::Filename(example_);
    return true;
  });
  answer({{talvo::kGadgetNewDocument, host::HostValue::integer(1)}});
  ASSERT_EQ(run("", false), talvo::kStatusOk);
  EXPECT_EQ(asked, host::loadString(16002));
  // A new document, made active, named after the file without its extension.
  host::BaseDocument* fresh = host::getActiveDocument();
  ASSERT_NE(fresh, document_);
  EXPECT_EQ(fresh->getDocumentName(), "House");
  EXPECT_NE(fresh->getFirstObject(), nullptr);
  EXPECT_EQ(document_->getFirstObject(), nullptr);
}

TEST_F(Controller, UpdateRunKeepsTheOriginBookkeeping) {
  // An earlier import of the same file whose tag stored the centre (10, 0, 5) with the
  // scene centred at the origin; the example's centre, scaled, is (12, 0, 5).
  ts::SceneDescription scene = talvo::scenegen::makeExampleScene();
  scene.info.sceneBox = {11, -1, 4, 13, 1, 6};
  ASSERT_TRUE(ts::writeSceneFile(scene, example_));
  host::BaseObject* earlier = host::BaseObject::alloc(host::kObjectNull);
  earlier->setName("House");
  host::BaseTag* tag = earlier->makeTag(talvo::kTagTalvo);
  tag->getDataInstance().setReal(talvo::kTagKeyCenterX, 10.0);
  tag->getDataInstance().setReal(talvo::kTagKeyCenterZ, 5.0);
  tag->getDataInstance().setInt32(30704, 1);
  document_->insertObject(earlier, nullptr, nullptr);

  answer({});  // the dialog finds the earlier import and chooses the update
  ASSERT_EQ(run(example_), talvo::kStatusOk);
  const talvo::ImportOptions& o = controller_->options();
  EXPECT_EQ(o.importMode, talvo::kImportUpdate);
  EXPECT_EQ(o.updateTarget, earlier);
  EXPECT_EQ(o.originOld[0], 10.0);
  EXPECT_EQ(o.originOld[2], 5.0);
  EXPECT_EQ(o.originOffset[0], 2.0);
  EXPECT_EQ(o.originOffset[2], 0.0);
  EXPECT_EQ(o.originNew[0], 12.0);
  EXPECT_EQ(o.needsShift, 1);
  EXPECT_EQ(tag->getData().getReal(talvo::kTagKeyCenterX), 12.0);
  EXPECT_EQ(document_->getFirstObject()->getNext(), nullptr) << "no second root";
  EXPECT_EQ(count("0 Object Deleted"), 1u);
}

TEST_F(Controller, WithoutCentringTheStoredCentreIsZero) {
  answer({});
  ASSERT_EQ(run(example_), talvo::kStatusOk);
  EXPECT_EQ(controller_->options().originNew[0], 0.0);
  const host::BaseTag* tag = document_->getFirstObject()->getTag(talvo::kTagTalvo);
  EXPECT_EQ(tag->getData().getReal(talvo::kTagKeyCenterX), 0.0);
  EXPECT_EQ(controller_->options().needsShift, 0);
}

TEST_F(Controller, OptionAdjustmentsFollowTheFile) {
  // A 2.10 file whose hexagon has a uvw quadrangle: element split off, then 10014.
  ts::SceneDescription s;
  s.header.version = 20010;
  s.shaders = {{"S", -1, 0, {0, 0, 0}}};
  s.classes = {{0, "C"}};
  s.stories = {{0, "S", {0, 0}}};
  s.layers = {{"L"}};
  s.elements.resize(1);
  for (int i = 0; i < 6; ++i) s.points.push_back({double(i), 0, 0});
  s.polygons = {{0, 0, {0, 1, 2, 3, 4, 5}, {}}};
  s.uvws = {{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}}};
  const std::string file = temp_.file("Hex.TALVO");
  ASSERT_TRUE(ts::writeSceneFile(s, file));
  answer({});
  EXPECT_EQ(run(file), talvo::kStatusUvwMismatch);

  s.uvws = {{{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, {}}};
  ASSERT_TRUE(ts::writeSceneFile(s, file));
  // The dialog offers no element split for the file; a last used preset that has it on
  // still gives it, and the run turns it off.
  answer({{12210, host::HostValue::integer(0)}});
  talvo::ImportOptions split;
  split.splitByElement = 1;
  ASSERT_TRUE(talvo::savePreset(split, talvo::kPresetLastUsed, true, "Last used"));
  ASSERT_EQ(run(file), talvo::kStatusOk);
  const talvo::ImportOptions& o = controller_->options();
  EXPECT_EQ(o.splitByElement, 0);
  EXPECT_EQ(o.assignMaterials, 0);
  EXPECT_EQ(o.noMaterialsFlag, 1);
  EXPECT_EQ(o.useFileNormals, 0);
  EXPECT_EQ(o.removeEmptyObjects, 1);  // split by material with split mode 0
}

TEST_F(Controller, UndoingTheRunGivesBackTheDocument) {
  host::BaseObject* own = host::BaseObject::alloc(host::kObjectCamera);
  document_->insertObject(own, nullptr, nullptr);
  const host::Json before = host::documentToJson(*document_, true);
  answer({}, true, "instances");
  ASSERT_EQ(run(example_), talvo::kStatusOk);
  EXPECT_EQ(controller_->options().createInstances, 1);
  EXPECT_NE(host::documentToJson(*document_, true), before);
  ASSERT_TRUE(document_->doUndo());
  EXPECT_EQ(host::documentToJson(*document_, true), before);
}

TEST_F(Controller, UnknownVersionReportsItsMessage) {
  ts::SceneDescription s;
  s.header.version = 20300;
  const std::string file = temp_.file("New.TALVO");
  ASSERT_TRUE(ts::writeSceneFile(s, file));
  answer({});
  const int32_t status = run(file);
  EXPECT_EQ(status, talvo::kStatusVersionUnknown);
  // The update check that follows finds no server (a closed port of this machine).
  const talvo::UpdateTransport transport = talvo::updateTransport();
  talvo::updateTransport().server = "https://127.0.0.1:1";
  controller_->reportStatus(status);
  talvo::updateTransport() = transport;
  ASSERT_EQ(host::app::shownBoxes().size(), 2u);
  EXPECT_EQ(host::app::shownBoxes()[0].style, 48);
  EXPECT_EQ(host::app::shownBoxes()[0].text, host::loadString(10007));
  EXPECT_EQ(host::app::shownBoxes()[1].style, host::kIconStop);
  EXPECT_EQ(host::app::shownBoxes()[1].text, host::loadString(talvo::kStringUpdateFailed));
}

// ---------------------------------------------------------------------------------------
// Allocation failures

// The example as the dialog proposes it, with its library parts as instances: about 1650
// allocations.
TEST_F(ControllerMemory, EveryAllocationFailureOfTheDefaultImportEndsWithSuccessOrAMemoryStatus) {
  answer({}, true, "instances");
  EXPECT_GT(sweep(), 1000);
}

// Stories and classes under the root and one object per shader of each group, without
// the optimizing that the default sweep covers: about 1450 allocations.
TEST_F(ControllerMemory, EveryAllocationFailureOfAnImportByStoryAndClassEndsWithSuccessOrAMemoryStatus) {
  answer({{12104, host::HostValue::integer(0)},    // split by material
          {12101, host::HostValue::integer(1)},    // split by story
          {12102, host::HostValue::integer(1)},    // split by class
          {12103, host::HostValue::integer(0)},    // split by layer
          {12501, host::HostValue::integer(0)},    // optimize
          {12510, host::HostValue::integer(0)}});  // untriangulate
  EXPECT_GT(sweep(), 1000);
}

}  // namespace
