// Mapped lights over a scene written in code: the lights' parameter entries as the reader
// gives them in, the host light parameters out, at the run's length factor and with the
// texture folder the materials builder settled.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "host/app.h"
#include "host/resource.h"
#include "host/scene.h"
#include "light_cases.h"
#include "loader_fixture.h"
#include "talvo_import_c4d_lights.h"
#include "talvo_import_c4d_materials.h"

namespace {

using namespace talvo_test;
using host::HostValue;
namespace fs = std::filesystem;

// One read scene with lights, the materials builder prepared and the light builder's
// mapper given the run's factor and folder.
class MappedLights : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::initResource(TALVO_SOURCE_RES_DIR));
    host::app::setPluginFolder(temp_.file("plugin"));
    host::app::setDocumentsFolder(temp_.file("documents"));
  }
  void TearDown() override {
    lights_.reset();
    materials_.reset();
    run_.reset();
    host::app::resetPlugins();
    host::app::reset();
  }

  void load(const std::vector<std::vector<ts::ParameterEntry>>& lights, const host::Filename& folder) {
    const ts::SceneDescription scene = mappedLightScene(lights);
    fs::create_directories(temp_.path() / "scene");
    const std::string path = (temp_.path() / "scene" / "House.TALVO").string();
    ASSERT_TRUE(ts::writeSceneFile(scene, path));
    run_ = std::make_unique<LoaderRun>(path);
    talvo::resetToDefaults(run_->options);
    run_->options.sceneFilePath = host::Filename(path);
    ASSERT_EQ(run_->run(), talvo::kStatusOk);
    // As the options dialog leaves them.
    run_->options.effectiveScale = kScale;
    run_->options.textureFolder = folder;
    materials_ = std::make_unique<talvo::MaterialBuilder>(*run_->loader, run_->options);
    lights_ = std::make_unique<talvo::LightBuilder>(*run_->loader, run_->options, *materials_);
    ASSERT_EQ(materials_->prepareMaterials(), talvo::kStatusOk);
    lights_->prepareMapper();
    run_->console.clear();
  }

  // The light mapped for light i; any status fails the test.
  host::BaseObject* mapped(int32_t i) {
    host::BaseObject* light = nullptr;
    EXPECT_EQ(lights_->buildMappedLight(i, light), talvo::kStatusOk) << "light " << i;
    return light;
  }

  std::vector<std::string> printed() {
    std::vector<std::string> lines = std::move(run_->console);
    run_->console.clear();
    return lines;
  }

  TempFolder temp_;
  std::unique_ptr<LoaderRun> run_;
  std::unique_ptr<talvo::MaterialBuilder> materials_;
  std::unique_ptr<talvo::LightBuilder> lights_;
};

TEST_F(MappedLights, EveryChannelFromTheScenesEntries) {
  const host::Filename folder((temp_.path() / "maps").string());
  std::vector<LightCase> table = lightTable(folder);
  std::vector<std::vector<ts::ParameterEntry>> lights;
  for (const LightCase& c : table) lights.push_back(c.entries);
  load(lights, folder);

  for (size_t i = 0; i < table.size(); ++i) {
    const LightCase& c = table[i];
    SCOPED_TRACE(c.what);
    host::BaseObject* light = mapped(int32_t(i));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->getType(), host::kObjectLight);
    EXPECT_EQ(light->getUp(), nullptr);
    EXPECT_EQ(light->getDocument(), nullptr);
    std::vector<std::string> lines = {"Process light: " + std::to_string(i)};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(printed(), lines);
    EXPECT_EQ(light->getData().size(), c.count);
    expectValues(light->getData(), c.values);
    host::BaseObject::free(light);
  }
  // The photometric file was extracted where its parameter points.
  EXPECT_TRUE(fs::exists(temp_.path() / "maps" / "Lamp.ies"));
}

TEST_F(MappedLights, LightsWithoutRecognisedEntriesAreNotMapped) {
  load({{realEntry("Lamp_Colour", 1.0)}}, host::Filename((temp_.path() / "maps").string()));
  EXPECT_EQ(mapped(0), nullptr);
  EXPECT_EQ(mapped(1), nullptr);
  EXPECT_EQ(mapped(-1), nullptr);
  EXPECT_EQ(printed(), std::vector<std::string>{});
}

// Every host allocation of a mapped light failing in turn, from the rebuild of the
// mapper's tables at the run's factor to the light's tree and gradients: each run ends
// with the memory status and no light, or with the same light as without failures, and
// frees everything it made.
TEST_F(MappedLights, EveryAllocationFailureEndsWithTheMemoryStatusAndNoLeak) {
  load({{textEntry("C4D_GEN_TYPE", "Spot"), textEntry("C4D_DET_COLOR", "5"),
         textEntry("C4D_GRADIENTRGB_KNOTS_5", "6,7"), realEntry("C4D_GKRGB_POSITION_6", 0.25),
         realEntry("C4D_GKRGB_POSITION_7", 0.75), realEntry("C4D_VIS_DUST", 0.375)}},
       host::Filename((temp_.path() / "maps").string()));
  host::BaseObject* expected = mapped(0);
  ASSERT_NE(expected, nullptr);
  for (int64_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    const int64_t before = host::app::liveAllocations();
    host::BaseObject* light = nullptr;
    int32_t rc = talvo::kStatusOk;
    bool reached = false;
    {
      talvo::LightBuilder builder(*run_->loader, run_->options, *materials_);
      const int64_t count = host::app::allocationCount();
      host::app::failAllocationAt(n);
      builder.prepareMapper();
      rc = builder.buildMappedLight(0, light);
      reached = host::app::allocationCount() - count >= n;
      host::app::failAllocationAt(0);
    }
    if (rc == talvo::kStatusOk) {
      EXPECT_FALSE(reached) << "a failed allocation went unreported";
      ASSERT_NE(light, nullptr);
      EXPECT_EQ(light->getData(), expected->getData());
    } else {
      EXPECT_EQ(rc, talvo::kStatusOutOfMemory);
      EXPECT_EQ(light, nullptr);
    }
    if (light) host::BaseObject::free(light);
    EXPECT_EQ(host::app::liveAllocations(), before);
    if (!reached) {
      EXPECT_GT(n, 300) << "the sweep should pass the rebuilt tables, the tree and the gradients";
      break;
    }
  }
  host::BaseObject::free(expected);
}

TEST_F(MappedLights, ThePhotometricFileFollowsTheFolderTheMaterialsFellBackTo) {
  // A folder that cannot be made: below a plain file.
  std::ofstream(temp_.path() / "plain").put('x');
  load({{textEntry("C4D_PHO_FILE", "Lamp.ies")},
        {realEntry("C4D_PHO_USEIES", 1.0), textEntry("C4D_PHO_FILE", "lamp.IES")}},
       host::Filename((temp_.path() / "plain" / "maps").string()));
  const host::Filename fallback = host::Filename((temp_.path() / "scene").string()) + host::Filename("tex");

  host::BaseObject* first = mapped(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(printed(),
            (std::vector<std::string>{"Process light: 0", "Texture Location Changed:" + fallback.string()}));
  EXPECT_EQ(first->getData().getFilename(90036), fallback + host::Filename("Lamp.ies"));
  EXPECT_TRUE(fs::exists(fs::path(fallback.string()) / "Lamp.ies"));

  // The next light finds the file there.
  host::BaseObject* second = mapped(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(printed(), std::vector<std::string>{"Process light: 1"});
  EXPECT_EQ(second->getData().getFilename(90036), fallback + host::Filename("lamp.IES"));
  host::BaseObject::free(first);
  host::BaseObject::free(second);
}

}  // namespace
