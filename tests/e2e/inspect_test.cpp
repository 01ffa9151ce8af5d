// talvo inspect, run as a user runs it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../importer/loader_fixture.h"
#include "run_talvo.h"
#include "scenegen/scenegen.h"

namespace {

using namespace talvo_test;
using Json = nlohmann::ordered_json;

// Splits text at each newline with getline, so a trailing newline adds no empty last element.
// Empty text gives an empty vector.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Each test gets a fresh temporary folder, and the generated example scene is written to
// House.TALVO in it before the test body runs.
class Inspect : public ::testing::Test {
 protected:
  void SetUp() override {
    example_ = temp_.file("House.TALVO");
    // An assertion in SetUp ends the test at once, so no test body runs against a scene file that
    // was never written.
    ASSERT_TRUE(ts::writeSceneFile(talvo::scenegen::makeExampleScene(), example_));
  }
  TempFolder temp_;
  std::string example_;
};

// The plain-text report is checked by its exact line count and a few fixed lines, with the status
// as its last line.
TEST_F(Inspect, ReportsTheExampleAndEndsWithStatusZero) {
  const ProcessResult r = runTalvo({"inspect", example_}, temp_.path().string());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> out = lines(r.out);
  // The count of 21 pins the shape of the whole report: any line added to or dropped from the
  // inspect output fails here first.
  ASSERT_EQ(out.size(), 21u) << r.out;
  EXPECT_EQ(out[0], "Binary file version: 2.50");
  EXPECT_EQ(out[2], "Filename:  House.TALVO");
  // rfind with position 0 is a starts-with test. The padded label is fixed, but the count printed
  // after it is not checked.
  EXPECT_EQ(out[4].rfind("Loader: Shader cnt:               ", 0), 0u);
  EXPECT_EQ(out.back(), "status: 0");
  EXPECT_TRUE(r.err.empty()) << r.err;
}

// --scale 0.01 is passed here so that the second, unscaled run further down can show the factor
// reaching the point table.
TEST_F(Inspect, JsonHoldsTheTablesWithTheirFieldNames) {
  const ProcessResult r = runTalvo({"inspect", example_, "--json", "--scale", "0.01"}, temp_.path().string());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Json j = Json::parse(r.out);
  EXPECT_EQ(j["status"], 0);
  EXPECT_EQ(j["header"]["versionName"], "2.50");
  // ordered_json keeps keys in the order the tool wrote them, so begin() is the first count
  // printed and not the alphabetically first key.
  ASSERT_EQ(j["counts"].size(), 15u);
  EXPECT_EQ(j["counts"].begin().key(), "shaderCount");
  // The read section's stored counts must equal the lengths of the tables actually emitted.
  EXPECT_EQ(j["read"]["polygonsStored"], j["polygons"].size());
  EXPECT_EQ(j["read"]["uvwStored"], j["uvws"].size());
  for (const char* table :
       {"shaders", "textures", "shaderInternals", "shaderC4Ds", "classes", "stories", "layers", "elements",
        "points", "uvws", "normals", "polygons", "lights", "cameraSets", "cameras"})
    EXPECT_TRUE(j[table].is_array()) << table;
  // Texture bytes are not dumped: the data field is a number, and it equals dataSize.
  EXPECT_TRUE(j["textures"][0]["data"].is_number());
  EXPECT_EQ(j["textures"][0]["data"], j["textures"][0]["dataSize"]);
  EXPECT_TRUE(j["polygons"][0].contains("pointIndex"));
  EXPECT_TRUE(j["elements"][0].contains("libraryName"));
  bool activeCamera = false;
  // The |= fold passes if any camera in the table carries the name, wherever it sits.
  for (const Json& c : j["cameras"]) activeCamera |= c["name"] == "ACCamera_0";
  EXPECT_TRUE(activeCamera);

  // The scale reaches the points.
  const ProcessResult unscaled = runTalvo({"inspect", example_, "--json"}, temp_.path().string());
  const Json k = Json::parse(unscaled.out);
  // Scaled coordinates are a hundredth of the unscaled ones: an x of 500 in the plain run appears
  // as 5 with --scale 0.01, and 5 * 100 is compared against 500.
  EXPECT_NEAR(double(j["points"][5][0]) * 100.0, double(k["points"][5][0]), 1e-6);
}

// Each bad input must end with exit code 1, a final status line with its own code, and exactly one
// warning line on stderr.
TEST_F(Inspect, FailuresShowTheirMessageAndExitNonZero) {
  struct Case {
    const char* what;
    std::string file;
    int32_t status;
  };
  // Only the header version is set, so the file is otherwise an empty scene description.
  ts::SceneDescription old;
  old.header.version = 20006;
  const std::string oldFile = temp_.file("Old.TALVO");
  ASSERT_TRUE(ts::writeSceneFile(old, oldFile));
  const std::string wrongName = temp_.file("House.bin");
  std::filesystem::copy_file(example_, wrongName);
  // 400 bytes of 'X' give a file of plausible size whose leading bytes are not the scene magic.
  const std::string wrongMagic = writeBytes(temp_.file("Magic.TALVO"), std::vector<uint8_t>(400, 'X'));
  ts::SceneDescription short_ = talvo::scenegen::makeExampleScene();
  // The header claims 1 << 24 = 16777216 polygons while the body holds only the example's, so
  // reading runs off the end of the data.
  short_.countOverride[size_t(ts::Section::polygon)] = 1 << 24;
  const std::string shortFile = temp_.file("Short.TALVO");
  ASSERT_TRUE(ts::writeSceneFile(short_, shortFile));
  // The missing file is the only case expected to report -1; the others report the codes the
  // reader returns.
  const Case cases[] = {
      {"missing file", temp_.file("none.TALVO"), -1},
      {"wrong magic", wrongMagic, 10008},
      {"old version", oldFile, 10006},
      {"wrong extension", wrongName, 10008},
      {"more polygons counted than the file holds", shortFile, -104},
  };
  // Resources are loaded in the test process so that loadString yields the same message text the
  // tool prints.
  ASSERT_TRUE(host::initResource(TALVO_SOURCE_RES_DIR));
  for (const Case& c : cases) {
    const ProcessResult r = runTalvo({"inspect", c.file}, temp_.path().string());
    EXPECT_EQ(r.exitCode, 1) << c.what;
    EXPECT_EQ(lines(r.out).back(), "status: " + std::to_string(c.status)) << c.what;
    // The whole of stderr is compared, so any extra warning or diagnostic line fails the case.
    EXPECT_EQ(r.err, "warning: " + host::loadString(talvo::statusMessageId(c.status)) + "\n") << c.what;
  }
}

}  // namespace
