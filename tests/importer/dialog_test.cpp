// The import options dialog, opened by the controller as in an import and worked by a
// scripted user; the header pictures and the manual button.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/app.h"
#include "host/dialog.h"
#include "host/prefs.h"
#include "host/resource.h"
#include "host/scene.h"
#include "host/userarea.h"
#include "loader_fixture.h"
#include "scenegen/scenegen.h"
#include "talvo_import_c4d_controller.h"
#include "talvo_import_c4d_dialog.h"
#include "talvo_import_c4d_header.h"
#include "talvo_import_c4d_presets.h"
#include "talvo_import_c4d_message.h"
#include "talvo_import_c4d_tag_nosort.h"
#include "talvo_import_c4d_tag_noupdate.h"
#include "talvo_import_c4d_tag_null.h"
#include "talvo_import_c4d_tag_talvo.h"

namespace {

using namespace talvo_test;
using host::HostValue;

// Gadgets of the options the tests work.
constexpr int32_t kScale = 12405, kUseUnits = 12407, kUnitLength = 12408, kUnit = 12409;
constexpr int32_t kSplitByMaterial = 12104, kSplitByElement = 12110, kMaterialSplit = 12107;
constexpr int32_t kRemoveEmpty = 12606, kUntriangulate = 12510, kUseAngle = 12511, kNgons = 12512;
constexpr int32_t kPhongAngle = 12371;

class OptionsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    host::app::setPluginFolder(TALVO_BINARY_DIR "/plugins/TALVO_import_r16");
    host::app::setDocumentsFolder(temp_.file("documents"));
    ASSERT_TRUE(host::initResource(TALVO_SOURCE_RES_DIR));
    ASSERT_TRUE(talvo::registerTalvoTag() && talvo::registerNewNullTag() && talvo::registerNoSortTag() &&
                talvo::registerNoUpdateTag() &&
                talvo::registerObjectNode());
    host::app::setConsoleSink([](const host::String&) {});
    host::app::resetWorldPreferences();  // a fresh host
    document_ = host::BaseDocument::alloc();
    host::insertBaseDocument(document_);
    host::setActiveDocument(document_);
    // The example, with lengths in metres.
    ts::SceneDescription house = talvo::scenegen::makeExampleScene();
    house.header.fileUnitCode = 1;
    house.header.fileUnit = 1.0;
    scene_ = temp_.file("House.TALVO");
    ASSERT_TRUE(ts::writeSceneFile(house, scene_));
  }
  void TearDown() override {
    host::app::setDialogUser(nullptr);
    host::app::resetDocuments();
    host::app::resetPlugins();
    host::app::reset();
  }

  // Opens the dialog of an import of `file`, lets `work` act in it and confirms (unless
  // `work` closed it); returns the import's options as the run ended.
  talvo::ImportOptions open(const std::function<void(host::GeModalDialog&)>& work, const std::string& file = "") {
    host::app::setDialogUser([&](host::GeModalDialog& dialog) {
      if (dialog.resourceId() == host::kTextInputDialog) {
        host::userSet(dialog, host::kTextInputGadget, HostValue::string(typed_.front()));
        typed_.erase(typed_.begin());
        host::userPress(dialog, host::kDialogOk);
        return;
      }
      if (dialog.resourceId() != talvo::kOptionsDialogResource) {
        host::userPress(dialog, host::kDialogOk);
        return;
      }
      work(dialog);
      if (dialog.isOpen()) host::userPress(dialog, host::kDialogOk);
    });
    talvo::ImportController controller;
    status_ = controller.runImport(document_, true, host::Filename(file.empty() ? scene_ : file));
    return controller.options();
  }

  // A new active document in place of the one an import went into.
  void freshDocument() {
    host::app::resetDocuments();
    document_ = host::BaseDocument::alloc();
    host::insertBaseDocument(document_);
    host::setActiveDocument(document_);
  }

  static std::vector<std::string> entries(const host::GeDialog& d, int32_t id) {
    std::vector<std::string> out;
    for (const auto& [child, text] : d.findGadget(id)->children) out.push_back(child < 0 ? "----" : text);
    return out;
  }
  static double number(const host::GeDialog& d, int32_t id) {
    double v = 0.0;
    d.getFloat(id, v);
    return v;
  }
  static int32_t integer(const host::GeDialog& d, int32_t id) {
    int32_t v = 0;
    d.getInt32(id, v);
    return v;
  }
  static std::string text(const host::GeDialog& d, int32_t id) {
    host::String v;
    d.getString(id, v);
    return v;
  }
  static const host::Container* preset(int32_t id) {
    const host::Container* presets = host::getWorldPluginData(talvo::kPresetContainer);
    return presets ? presets->getContainer(id) : nullptr;
  }

  // A root null carrying the marker tag with the given scale.
  host::BaseObject* earlierImport(const std::string& name, double scale) {
    host::BaseObject* root = host::BaseObject::alloc(host::kObjectNull);
    root->setName(name);
    host::BaseTag* tag = root->makeTag(talvo::kTagTalvo);
    tag->getDataInstance().setReal(talvo::findOption("scale")->tagKey, scale);
    host::BaseObject* last = document_->getFirstObject();
    while (last && last->getNext()) last = last->getNext();
    document_->insertObject(root, nullptr, last);
    return root;
  }

  TempFolder temp_;
  std::string scene_;
  host::BaseDocument* document_ = nullptr;
  std::vector<std::string> typed_;  // what the user types into text-input dialogs, in turn
  int32_t status_ = 0;              // how the last import ended
};

// The first run on a fresh host offers the factory settings only and shows them; its
// confirmation makes "Last used", which the next opening lists and selects.
TEST_F(OptionsDialog, TheFirstRunOffersTheFactorySettingsAndTheNextOneTheLastUsed) {
  open([&](host::GeModalDialog& d) {
    EXPECT_EQ(d.getTitle(), "Talvo importer for Cinema4D");
    EXPECT_EQ(entries(d, talvo::kGadgetPresets), (std::vector<std::string>{"Factory settings", "----"}));
    EXPECT_EQ(integer(d, talvo::kGadgetPresets), 0);
    EXPECT_EQ(number(d, kScale), 1.0);
    EXPECT_NEAR(number(d, kPhongAngle), 0.5235987755982988, 1e-15) << "radians behind a degree gadget";
    EXPECT_EQ(integer(d, kUnit), 2);
    EXPECT_TRUE(integer(d, talvo::kGadgetMerge));
    EXPECT_FALSE(d.isEnabled(talvo::kGadgetUpdate)) << "no earlier import";
    for (int32_t id : {talvo::kGadgetPresetOverwrite, talvo::kGadgetPresetRename, talvo::kGadgetPresetDelete})
      EXPECT_FALSE(d.isEnabled(id));
    EXPECT_TRUE(host::userSet(d, kScale, HostValue::real(2.5)));
  });
  ASSERT_NE(preset(talvo::kPresetLastUsed), nullptr);
  EXPECT_EQ(preset(talvo::kPresetLastUsed)->getReal(kScale), 2.5);
  freshDocument();
  open([&](host::GeModalDialog& d) {
    EXPECT_EQ(entries(d, talvo::kGadgetPresets), (std::vector<std::string>{"Factory settings", "----", "Last used"}));
    EXPECT_EQ(integer(d, talvo::kGadgetPresets), 1) << "Last used is chosen";
    EXPECT_EQ(number(d, kScale), 2.5);
    host::userSet(d, talvo::kGadgetPresets, HostValue::integer(0));
    EXPECT_EQ(number(d, kScale), 1.0) << "the factory settings applied";
    host::userPress(d, host::kDialogCancel);
  });
}

// A root named like the scene file that carries the marker tag: the dialog opens in update
// mode with that import selected, and preset 1001 holds the tag's settings.
TEST_F(OptionsDialog, AnEarlierImportOfTheFileIsChosenForAnUpdate) {
  earlierImport("Garden", 3.0);
  host::BaseObject* house = earlierImport("House", 0.5);
  const talvo::ImportOptions o = open([&](host::GeModalDialog& d) {
    EXPECT_TRUE(integer(d, talvo::kGadgetUpdate));
    EXPECT_FALSE(integer(d, talvo::kGadgetMerge));
    EXPECT_TRUE(d.isEnabled(talvo::kGadgetEarlierImports));
    EXPECT_EQ(d.listRowCount(talvo::kGadgetEarlierImports), 2);
    EXPECT_EQ(d.listGetSelection(talvo::kGadgetEarlierImports), std::vector<int32_t>{1});
    EXPECT_EQ(number(d, kScale), 0.5) << "the tag's settings shown";
    EXPECT_EQ(entries(d, talvo::kGadgetPresets),
              (std::vector<std::string>{"Factory settings", "----", "Settings of the chosen import"}));
    EXPECT_EQ(integer(d, talvo::kGadgetPresets), 1) << "positions count entries, not separators";
    ASSERT_NE(preset(talvo::kPresetEarlierImport), nullptr);
    EXPECT_EQ(preset(talvo::kPresetEarlierImport)->getReal(kScale), 0.5);
    // Choosing the other import takes its settings; merging drops the preset.
    EXPECT_TRUE(host::userSelect(d, talvo::kGadgetEarlierImports, {0}));
    EXPECT_EQ(number(d, kScale), 3.0);
    EXPECT_TRUE(host::userSet(d, talvo::kGadgetMerge, HostValue::integer(1)));
    EXPECT_FALSE(d.isEnabled(talvo::kGadgetEarlierImports));
    EXPECT_EQ(entries(d, talvo::kGadgetPresets), (std::vector<std::string>{"Factory settings", "----"}));
    EXPECT_EQ(preset(talvo::kPresetEarlierImport)->size(), 0u) << "emptied, no longer listed";
    EXPECT_TRUE(host::userSet(d, talvo::kGadgetUpdate, HostValue::integer(1)));
    EXPECT_EQ(d.listGetSelection(talvo::kGadgetEarlierImports), std::vector<int32_t>{0}) << "kept";
    EXPECT_TRUE(host::userSelect(d, talvo::kGadgetEarlierImports, {1}));
  });
  EXPECT_EQ(o.importMode, talvo::kImportUpdate);
  EXPECT_EQ(o.updateTarget, house);
}

// At most 500 earlier imports are listed, in walk order; imports inside an import and
// objects that are no nulls are not searched.
TEST_F(OptionsDialog, AtMost500EarlierImportsAreListed) {
  for (int i = 0; i < 501; ++i) earlierImport("Import " + std::to_string(i), 1.0);
  host::BaseObject* inner = host::BaseObject::alloc(host::kObjectNull);
  inner->setName("Inner");
  inner->makeTag(talvo::kTagTalvo);
  document_->insertObject(inner, document_->getFirstObject(), nullptr);
  open([&](host::GeModalDialog& d) {
    ASSERT_EQ(d.listRowCount(talvo::kGadgetEarlierImports), 500);
    const host::Gadget* list = d.findGadget(talvo::kGadgetEarlierImports);
    EXPECT_EQ(list->rows.front().second.getString(talvo::kColumnName), "Import 0");
    EXPECT_EQ(list->rows.back().second.getString(talvo::kColumnName), "Import 499");
    EXPECT_FALSE(integer(d, talvo::kGadgetUpdate)) << "no import is named like the file";
    EXPECT_TRUE(d.isEnabled(talvo::kGadgetUpdate));
    EXPECT_FALSE(d.isEnabled(talvo::kGadgetEarlierImports));
    host::userPress(d, host::kDialogCancel);
  });
}

// The scale from a unit length: one centimetre per file metre is a scale of 100; a scale
// below a millionth is raised to the smallest single-precision millionth; a small scale
// without units stays.
TEST_F(OptionsDialog, TheScaleIsDerivedFromTheUnitLength) {
  talvo::ImportOptions o = open([&](host::GeModalDialog& d) {
    EXPECT_TRUE(host::userSet(d, kUseUnits, HostValue::integer(1)));
    EXPECT_EQ(text(d, talvo::kGadgetDerivedScale), "x100.00000");
    EXPECT_FALSE(d.isEnabled(kScale));
    EXPECT_TRUE(d.isEnabled(kUnitLength) && d.isEnabled(kUnit));
  });
  EXPECT_EQ(o.scale, 100.0);
  EXPECT_EQ(o.effectiveScale, 100.0);

  // A file whose unit is 10 metres: a kilometre per unit is a scale of 1e-7.
  ts::SceneDescription tens = talvo::scenegen::makeExampleScene();
  tens.header.fileUnitCode = 6;
  tens.header.fileUnit = 10.0;
  const std::string file = temp_.file("Tens.TALVO");
  ASSERT_TRUE(ts::writeSceneFile(tens, file));
  o = open(
      [&](host::GeModalDialog& d) {
        host::userSet(d, kUseUnits, HostValue::integer(1));
        host::userSet(d, kUnit, HostValue::integer(0));  // kilometres
        EXPECT_EQ(text(d, talvo::kGadgetDerivedScale), "x0.00010");
        EXPECT_EQ(number(d, talvo::kGadgetFileScale), 0.1);
        host::userSet(d, kUnitLength, HostValue::real(1000.0));
      },
      file);
  EXPECT_EQ(o.scale, 9.999999974752427e-7);

  o = open([&](host::GeModalDialog& d) {
    host::userSet(d, kUseUnits, HostValue::integer(0));
    EXPECT_EQ(text(d, talvo::kGadgetDerivedScale), "");
    EXPECT_TRUE(host::userSet(d, kScale, HostValue::real(0.0001)));
  });
  EXPECT_EQ(o.scale, 0.0001);
}

// The switches that switch others: n-gons force the angle switch; split by material
// offers the material tags and withholds the removal of empty objects.
TEST_F(OptionsDialog, SwitchesEnableAndForceTheirDependents) {
  open([&](host::GeModalDialog& d) {
    EXPECT_TRUE(host::userSet(d, kUseAngle, HostValue::integer(0)));
    EXPECT_TRUE(host::userSet(d, kNgons, HostValue::integer(1)));
    EXPECT_TRUE(integer(d, kUseAngle)) << "forced on";
    EXPECT_FALSE(d.isEnabled(kUseAngle));
    EXPECT_TRUE(host::userSet(d, kUntriangulate, HostValue::integer(0)));
    EXPECT_TRUE(host::userSet(d, kNgons, HostValue::integer(0)) == false) << "disabled with untriangulate off";
    EXPECT_TRUE(host::userSet(d, kUntriangulate, HostValue::integer(1)));
    EXPECT_FALSE(d.isEnabled(kUseAngle)) << "n-gons still on";
    EXPECT_TRUE(host::userSet(d, kNgons, HostValue::integer(0)));
    EXPECT_TRUE(d.isEnabled(kUseAngle));

    EXPECT_TRUE(d.isEnabled(kMaterialSplit));
    EXPECT_FALSE(d.isEnabled(kRemoveEmpty)) << "split by material with material tags on the group";
    EXPECT_TRUE(host::userSet(d, kMaterialSplit, HostValue::integer(1)));
    EXPECT_TRUE(d.isEnabled(kRemoveEmpty));
    EXPECT_TRUE(host::userSet(d, kMaterialSplit, HostValue::integer(0)));
    EXPECT_TRUE(host::userSet(d, kSplitByMaterial, HostValue::integer(0)));
    EXPECT_FALSE(d.isEnabled(kMaterialSplit));
    EXPECT_TRUE(d.isEnabled(kRemoveEmpty));
    host::userPress(d, host::kDialogCancel);
  });
  // Opened with split by material off (the last used), the material tags show 1.
  open([&](host::GeModalDialog& d) { host::userSet(d, kSplitByMaterial, HostValue::integer(0)); });
  open([&](host::GeModalDialog& d) {
    EXPECT_EQ(integer(d, kMaterialSplit), 1);
    EXPECT_TRUE(d.isEnabled(kRemoveEmpty));
    host::userPress(d, host::kDialogCancel);
  });
}

// The file facts, with their exact separators; a 2.10 file has no exporter number and
// cannot split by element.
TEST_F(OptionsDialog, TheFileFactsFollowTheFileVersion) {
  open([&](host::GeModalDialog& d) {
    const std::vector<std::string> facts = entries(d, talvo::kGadgetFileFacts);
    ASSERT_EQ(facts.size(), 11u);
    EXPECT_EQ(facts[1], "File:                House.TALVO");
    EXPECT_EQ(facts[3], "Format version:         2.50");
    EXPECT_EQ(facts[4].rfind("Exporter number:   ", 0), 0u) << facts[4];
    EXPECT_EQ(facts[5], "----");
    EXPECT_EQ(facts[10].rfind("Lights:           ", 0), 0u) << facts[10];
    EXPECT_TRUE(d.isEnabled(kSplitByElement));
    EXPECT_EQ(text(d, talvo::kGadgetFileUnit), "Metre");
    EXPECT_EQ(text(d, talvo::kGadgetDocumentUnit), "Centimetre");
    host::userPress(d, host::kDialogCancel);
  });
  ts::SceneDescription old;
  old.header.version = 20010;
  old.shaders = {{"S", -1, 0, {0, 0, 0}}};
  old.classes = {{0, "C"}};
  old.stories = {{0, "S", {0, 0}}};
  old.layers = {{"L"}};
  const std::string file = temp_.file("Old.TALVO");
  ASSERT_TRUE(ts::writeSceneFile(old, file));
  open(
      [&](host::GeModalDialog& d) {
        const std::vector<std::string> facts = entries(d, talvo::kGadgetFileFacts);
        EXPECT_EQ(facts.size(), 10u);
        EXPECT_EQ(facts[4], "----");
        EXPECT_FALSE(d.isEnabled(kSplitByElement));
        std::string error;
        EXPECT_FALSE(host::userSet(d, kSplitByElement, HostValue::integer(1), &error));
        EXPECT_NE(error.find("12110 (Split by element) is disabled"), std::string::npos) << error;
        host::userPress(d, host::kDialogCancel);
      },
      file);
}

// The user's presets: made, renamed, overwritten and deleted through the dialog; a
// deleted highest id is used again, a preset made before the first confirmation keeps its
// id when the next one is made.
TEST_F(OptionsDialog, UserPresetsKeepTheirIds) {
  // Before the first confirmation: "Interior" gets 1010.
  typed_ = {"Interior"};
  open([&](host::GeModalDialog& d) {
    host::userSet(d, kScale, HostValue::real(4.0));
    EXPECT_TRUE(host::userPress(d, talvo::kGadgetPresetNew));
    EXPECT_EQ(entries(d, talvo::kGadgetPresets), (std::vector<std::string>{"Factory settings", "----", "Interior"}));
    EXPECT_EQ(integer(d, talvo::kGadgetPresets), 1);
    EXPECT_TRUE(d.isEnabled(talvo::kGadgetPresetDelete));
  });
  ASSERT_NE(preset(1010), nullptr);
  EXPECT_EQ(preset(1010)->getString(talvo::kPresetName), "Interior");
  EXPECT_EQ(preset(1010)->getReal(kScale), 4.0);

  // After the confirmation: "Exterior" gets 1011 and Interior stays as it was.
  typed_ = {"Exterior", "Again", "Renamed"};
  freshDocument();
  open([&](host::GeModalDialog& d) {
    EXPECT_EQ(entries(d, talvo::kGadgetPresets),
              (std::vector<std::string>{"Factory settings", "----", "Interior", "Last used"}));
    host::userSet(d, kScale, HostValue::real(7.0));
    EXPECT_TRUE(host::userPress(d, talvo::kGadgetPresetNew));
    ASSERT_NE(preset(1011), nullptr);
    EXPECT_EQ(preset(1011)->getString(talvo::kPresetName), "Exterior");
    EXPECT_EQ(preset(1010)->getReal(kScale), 4.0);
    // Deleting the highest makes its id free again.
    EXPECT_TRUE(host::userPress(d, talvo::kGadgetPresetDelete));
    EXPECT_EQ(preset(1011)->size(), 0u);
    EXPECT_EQ(integer(d, talvo::kGadgetPresets), 0);
    EXPECT_FALSE(d.isEnabled(talvo::kGadgetPresetDelete));
    EXPECT_TRUE(host::userPress(d, talvo::kGadgetPresetNew));
    EXPECT_EQ(preset(1011)->getString(talvo::kPresetName), "Again");
    // Rename and overwrite the chosen one.
    EXPECT_TRUE(host::userPress(d, talvo::kGadgetPresetRename));
    EXPECT_EQ(preset(1011)->getString(talvo::kPresetName), "Renamed");
    EXPECT_EQ(entries(d, talvo::kGadgetPresets).back(), "Renamed");
    host::userSet(d, kScale, HostValue::real(9.0));
    EXPECT_TRUE(host::userPress(d, talvo::kGadgetPresetOverwrite));
    EXPECT_EQ(preset(1011)->getReal(kScale), 9.0);
    host::userPress(d, host::kDialogCancel);
  });
  const host::Container* presets = host::getWorldPluginData(talvo::kPresetContainer);
  EXPECT_EQ(presets->getInt32(talvo::kPresetKeyLast), 1011);
  EXPECT_EQ(presets->getInt32(talvo::kPresetKeyCount), 4);
}

// Presets keep every option under its key; a missing preset gives the factory settings.
TEST_F(OptionsDialog, PresetsKeepEveryOption) {
  talvo::ImportOptions o;
  EXPECT_FALSE(talvo::loadPreset(o, 1010)) << "no preset container yet";
  o.scale = 3.0;
  o.phongAngle = 0.25;
  o.nameSeparator = "--";
  o.unitIndex = 7;
  o.textureFolder = host::Filename("maps");
  ASSERT_TRUE(talvo::savePreset(o, 1010, true, "Mine"));
  const host::Container* stored = host::getWorldPluginData(talvo::kPresetContainer);
  EXPECT_EQ(stored->getInt32(talvo::kPresetKeyFirst), talvo::kPresetLastUsed);
  EXPECT_EQ(stored->getInt32(talvo::kPresetKeyLast), 1010);
  EXPECT_EQ(stored->getInt32(talvo::kPresetKeyCount), 2);
  talvo::ImportOptions back;
  back.unitScale = 5.0;
  ASSERT_TRUE(talvo::loadPreset(back, 1010));
  EXPECT_EQ(back.scale, 3.0);
  EXPECT_EQ(back.phongAngle, 0.25);
  EXPECT_EQ(back.nameSeparator, "--");
  EXPECT_EQ(back.unitIndex, 7) << "a plain integer, not a tag's base plus value";
  EXPECT_EQ(back.textureFolder, host::Filename("maps"));
  EXPECT_EQ(back.unitScale, 1.0);
  EXPECT_FALSE(talvo::loadPreset(back, 1020));
  EXPECT_EQ(back.scale, 1.0) << "factory settings";
}

// The header pictures: a missing picture leaves 32 by 32 and only the background; a
// larger area centres the picture, a smaller one clips it.
TEST_F(OptionsDialog, LogoAreasCentreTheirPicture) {
  talvo::LogoBmp missing;
  EXPECT_FALSE(missing.loadPicture("No such picture.tif"));
  int32_t w = 0, h = 0;
  missing.getMinSize(w, h);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  ASSERT_TRUE(host::drawUserArea(missing, 40, 40));
  const host::Pixel background = host::interfaceColor(host::kColorBackground);
  for (int32_t y = 0; y < 40; y += 7)
    for (int32_t x = 0; x < 40; x += 7) EXPECT_EQ(missing.canvas()->getPixel(x, y), background);

  talvo::LogoBmp logo;
  ASSERT_TRUE(logo.loadPicture("Talvo_logo.tif"));
  logo.getMinSize(w, h);
  host::BaseBitmap* picture = host::BaseBitmap::alloc();
  ASSERT_EQ(picture->init(host::pluginFolder() + host::Filename("res") + host::Filename("Talvo_logo.tif")),
            host::kImageOk);
  auto expectAt = [&](int32_t offsetX, int32_t offsetY, int32_t areaW, int32_t areaH) {
    ASSERT_TRUE(host::drawUserArea(logo, areaW, areaH));
    for (int32_t y = 0; y < areaH; ++y) {
      for (int32_t x = 0; x < areaW; ++x) {
        const host::Pixel p = picture->getPixel(x - offsetX, y - offsetY);
        if (p.a != 255) continue;  // blended edges: only opaque pixels are compared
        ASSERT_EQ(logo.canvas()->getPixel(x, y), p) << x << "," << y;
      }
    }
  };
  expectAt((w + 20 - w) / 2, (h + 10 - h) / 2, w + 20, h + 10);
  expectAt((10 - w) / 2, (h - h) / 2, 10, h);  // the offset becomes negative
  host::BaseBitmap::free(picture);
}

// The help button opens the manual beside the plug-in, or says that it is missing.
TEST_F(OptionsDialog, TheHelpButtonOpensTheManual) {
  const std::string folder = temp_.file("plugin");
  std::filesystem::create_directories(folder);
  host::app::setPluginFolder(folder);
  talvo::cOpenHelp help;
  EXPECT_TRUE(help.execute(document_));
  EXPECT_TRUE(host::app::openedWithDefaultApplication().empty());
  ASSERT_EQ(host::app::shownBoxes().size(), 1u);
  EXPECT_EQ(host::app::shownBoxes()[0].style, host::kIconExclamation);
  EXPECT_EQ(host::app::shownBoxes()[0].text, host::loadString(talvo::kStringManualMissing));

  std::ofstream(folder + "/" + talvo::kManualFile) << "<!DOCTYPE html>";
  EXPECT_TRUE(help.execute(document_));
  ASSERT_EQ(host::app::openedWithDefaultApplication().size(), 1u);
  EXPECT_EQ(host::app::openedWithDefaultApplication()[0], folder + "/" + talvo::kManualFile);
  EXPECT_EQ(host::app::shownBoxes().size(), 1u);
}

// The manual ships beside the plug-in and explains every gadget a person works in the
// options dialog, by its caption.
TEST_F(OptionsDialog, TheManualExplainsEveryGadgetOfTheDialog) {
  std::ifstream in(TALVO_BINARY_DIR "/plugins/TALVO_import_r16/" + std::string(talvo::kManualFile));
  const std::string manual((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(manual.empty());
  // The page's text: tags dropped, the entities the captions may hold read back.
  std::string text;
  bool inTag = false;
  for (char c : manual) {
    if (c == '<') inTag = true;
    if (!inTag) text += c;
    if (c == '>') inTag = false;
  }
  for (const auto& [entity, plain] : {std::pair{"&amp;", "&"}, {"&#39;", "'"}, {"&rsquo;", "\u2019"}}) {
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at))
      text.replace(at, std::strlen(entity), plain);
  }
  struct Dialog : host::GeModalDialog {
  } dialog;
  ASSERT_TRUE(dialog.loadDialogResource(talvo::kOptionsDialogResource));
  for (int32_t id : dialog.gadgetOrder()) {
    const host::Gadget& g = *dialog.findGadget(id);
    if (g.kind == host::GadgetKind::group || g.kind == host::GadgetKind::staticText ||
        g.kind == host::GadgetKind::userArea)
      continue;
    EXPECT_NE(text.find(g.caption), std::string::npos) << id << " " << g.caption;
  }
}

}  // namespace
