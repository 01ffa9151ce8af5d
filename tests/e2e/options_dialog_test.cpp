// The import options dialog through talvo: every answer goes through the dialog's gadgets
// as a person would give it, presets last between runs, and what the dialog refuses stops
// the import before anything is built.
#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "../importer/loader_fixture.h"
#include "host/document_file.h"
#include "host/scene.h"
#include "run_talvo.h"
#include "scenegen/scenegen.h"
#include "talvo_import_c4d_options.h"
#include "talvo_import_c4d_tag_talvo.h"

namespace {

using namespace talvo_test;
namespace fs = std::filesystem;

class OptionsAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    example_ = temp_.file("House.TALVO");
    ASSERT_TRUE(ts::writeSceneFile(talvo::scenegen::makeExampleScene(), example_));
  }
  ProcessResult talvo(const std::vector<std::string>& args) { return runTalvo(args, temp_.path().string()); }

  // The marker tag's settings of the first root of a saved document.
  static host::Container markerSettings(const std::string& file) {
    host::BaseDocument* doc = host::loadDocument(host::Filename(file));
    EXPECT_NE(doc, nullptr) << file;
    if (!doc) return {};
    host::Container data = doc->getFirstObject()->getTag(talvo::kTagTalvo)->getData();
    host::BaseDocument::free(doc);
    return data;
  }
  static int roots(const std::string& file) {
    host::BaseDocument* doc = host::loadDocument(host::Filename(file));
    int n = 0;
    for (const host::BaseObject* o = doc ? doc->getFirstObject() : nullptr; o; o = o->getNext()) ++n;
    host::BaseDocument::free(doc);
    return n;
  }
  static int32_t key(const char* option) { return talvo::findOption(option)->tagKey; }

  TempFolder temp_;
  std::string example_;
};

// Angles are typed in degrees and kept in radians.
TEST_F(OptionsAnswers, AnglesAreTypedInDegrees) {
  const std::string out = temp_.file("angle.doc");
  const ProcessResult r = talvo({"import", example_, "--set", "phongAngle=45", "-o", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_DOUBLE_EQ(markerSettings(out).getReal(key("phongAngle")), std::numbers::pi / 4);
}

// A value a person could not give is refused by its gadget, named in the error, and
// nothing is imported or written.
TEST_F(OptionsAnswers, WhatTheDialogRefusesImportsNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--set", "scale=5000"}, "gadget 12405 (Scale) takes 0.0001 to 1000, not 5000"},
      {{"--set", "optimizeTolerance=-1"}, "gadget 12505 (Tolerance) takes 0 to 10000, not -1"},
      {{"--set", "phongAngle=200"}, "gadget 12371 (Phong angle) takes 0 to 180, not 200"},
      {{"--set", "unitLength=2"}, "gadget 12408 (Unit length) is disabled"},
      {{"--set", "textureProjection=12"}, "gadget 12206 (Texture projection) has no entry 12"},
      {{"--preset", "Nowhere"}, "no preset is named Nowhere"},
      {{"--mode", "update"}, "gadget 11306 (Update an earlier import) is disabled"},
      {{"--update-target", "Garden"}, "no earlier import is named Garden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const std::string out = temp_.file("refused.doc");
    std::vector<std::string> args = {"import", example_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-o", out});
    const ProcessResult r = talvo(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Create Object"), std::string::npos) << "nothing was built";
    EXPECT_FALSE(fs::exists(out));
  }
}

// A preset saved in one run gives the same settings in the next; presets live in the
// host's preferences folder.
TEST_F(OptionsAnswers, APresetSavedInOneRunServesTheNext) {
  const std::string first = temp_.file("first.doc");
  ProcessResult r = talvo({"import", example_, "--mode", "new", "--set", "scale=0.5", "--set", "splitByStory=1",
                           "--set", "phongAngle=12", "--save-preset", "Interior", "-o", first});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists(temp_.file("prefs/world_prefs.json")));
  // Another run becomes the last used; the preset gives the first run's settings back.
  ASSERT_EQ(talvo({"import", example_, "--mode", "new", "--set", "scale=2", "--set", "splitByClass=1"}).exitCode, 0);
  const std::string second = temp_.file("second.doc");
  r = talvo({"import", example_, "--mode", "new", "--preset", "Interior", "-o", second});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const host::Container a = markerSettings(first), b = markerSettings(second);
  for (const talvo::OptionInfo& info : talvo::optionTable()) {
    if (info.tagKey == 0) continue;
    SCOPED_TRACE(info.name);
    ASSERT_NE(a.getValue(info.tagKey), nullptr);
    EXPECT_TRUE(*a.getValue(info.tagKey) == *b.getValue(info.tagKey));
  }
  EXPECT_EQ(b.getReal(key("scale")), 0.5);
  EXPECT_EQ(b.getInt32(key("splitByStory")), 1);
}

// A second import of the file into the saved document, with no --mode, updates the
// earlier import in place: the dialog chose it by its name.
TEST_F(OptionsAnswers, ASecondImportUpdatesTheFirstInPlace) {
  const std::string first = temp_.file("first.doc");
  ASSERT_EQ(talvo({"import", example_, "-o", first}).exitCode, 0);
  const std::string second = temp_.file("second.doc");
  const ProcessResult r = talvo({"import", example_, "--into", first, "--show-dialogs", "-o", second});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(roots(second), 1);
  // What the person saw: update chosen, the earlier import selected, its settings preset.
  EXPECT_NE(r.err.find("dialog 11000 \"Talvo importer for Cinema4D\""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("11306 radio \"Update an earlier import\": on"), std::string::npos);
  EXPECT_NE(r.err.find("    * 0 House"), std::string::npos);
  EXPECT_NE(r.err.find("12371 angle \"Phong angle\": 30\u00b0 (0\u00b0 to 180\u00b0, step 1\u00b0)"),
            std::string::npos);
  EXPECT_NE(r.err.find("  11404 popup \"Presets\": 1 Settings of the chosen import"), std::string::npos);
}

// The instance dialog is answered by clicks on its rows: one part as instances with its
// sources kept, one as objects, the third left as the dialog proposed (nothing); a part
// that is no row of the dialog is an error and nothing is imported.
TEST_F(OptionsAnswers, TheInstanceDialogIsAnsweredByClicks) {
  const std::string out = temp_.file("parts.doc");
  const ProcessResult r = talvo({"import", example_, "--mode", "new", "--show-dialogs", "--instances",
                                 "Door 90x210=instances+locked,Window 120x150=objects", "-o", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("icon 5140 dimmed | icon 5126 | icon 1028680 | Door 90x210 | icon 1033711 | 3"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("icon 5140 | icon 5126 dimmed | icon 1028680 dimmed | Window 120x150"), std::string::npos);
  host::BaseDocument* doc = host::loadDocument(host::Filename(out));
  ASSERT_NE(doc, nullptr);
  std::vector<std::string> instances;
  bool lockedDoor = false;
  for (const host::BaseObject* o : doc->allObjects()) {
    if (o->getType() == host::kObjectInstance) instances.push_back(o->getName());
    if (o->getName() == "Door 90x210" && o->getTag(1028680)) lockedDoor = true;
  }
  host::BaseDocument::free(doc);
  EXPECT_EQ(instances, (std::vector<std::string>{"Door 90x210 :: 0", "Door 90x210 :: 1", "Door 90x210 :: 2"}));
  EXPECT_TRUE(lockedDoor) << "the door's sources carry the no-update tag";

  const ProcessResult bad = talvo({"import", example_, "--mode", "new", "--instances", "Nowhere=objects", "-o", out + "2"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("no library part is named Nowhere"), std::string::npos) << bad.err;
  EXPECT_EQ(bad.out.find("Create Object"), std::string::npos);
  EXPECT_FALSE(fs::exists(out + "2"));
}

}  // namespace
