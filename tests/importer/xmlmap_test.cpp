// The light-parameter mapping tables: the built-in contents as stored, the lookups and
// their messages, and the building rules.
#include "talvo_import_xmlmap.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "host/app.h"

namespace {

// Each test builds its own mapper, and the console sink set here gathers every line the mapper
// prints, so a test can check its messages in order.
class XmlMap : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink captures this fixture, so every line printed while a test runs lands in console_.
    host::app::setConsoleSink([this](const host::String& line) { console_.push_back(line); });
  }
  // Clearing the sink keeps later output from reaching the vector of a fixture that no longer
  // exists.
  void TearDown() override { host::app::setConsoleSink(nullptr); }

  // The console lines printed since the last call.
  std::vector<std::string> printed() {
    // A moved-from vector is valid but its contents are unspecified, so the clear on the next line
    // is needed to start the next batch empty.
    std::vector<std::string> lines = std::move(console_);
    console_.clear();
    return lines;
  }

  // Lines gathered since the last printed() call; most tests call printed() once right after
  // construction to drop the banner.
  std::vector<std::string> console_;
};

// A mapper prints its banner when it is built: 43 dashes, the title, 43 dashes and an empty line,
// and no lookup messages.
TEST_F(XmlMap, BuildingPrintsTheBannerAndNothingElse) {
  talvo::XmlMapper mapper(1.0);
  const std::string dashes(43, '-');
  EXPECT_EQ(printed(), (std::vector<std::string>{dashes, "       Xml Mapper", dashes, ""}));
}

// At factor 100 the length defaults come out multiplied by 100: AREAX, at 2 per unit as the
// rebuild test shows, is stored as 200, and VISIBILITYSCALE as 100 on each axis. RELATIVESCALE
// stays 1, so not every vector is scaled.
TEST_F(XmlMap, StoredDefaultsAreNormalised) {
  talvo::XmlMapper mapper(100.0);
  printed();
  struct Case {
    const char* channel;
    const char* param;
    host::HostValue stored;
  };
  // The string default is kept in capitals, and the filename default is an empty Filename.
  const Case cases[] = {
      {"DET", "AREAX", host::HostValue::real(200.0)},
      {"DET", "RADIUS", host::HostValue::real(500.0)},
      {"DET", "NEARTO", host::HostValue::real(10.0)},
      {"NOI", "VISIBILITYSCALE", host::HostValue::vector({100.0, 100.0, 100.0})},
      {"VIS", "RELATIVESCALE", host::HostValue::vector({1.0, 1.0, 1.0})},
      {"GEN", "TYPE", host::HostValue::string("OMNI")},
      {"DET", "OUTERANGLE", host::HostValue::real(0.5235987755982988)},
      {"PHO", "FILE", host::HostValue::filename(host::Filename())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.channel) + " " + c.param);
    const talvo::XmlParam* p = mapper.findLightParam("ALL", c.channel, c.param);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->defaultValue, c.stored);
  }
  // An empty set name reaches the same set as "ALL".
  const talvo::XmlParam* size = mapper.findLightParam("", "SHA", "SHADOWMAPSIZE");
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->c4dId, 1002);
  EXPECT_EQ(size->typeCode, 210);
  EXPECT_EQ(mapper.findEnumValue("ALL", 210, size->defaultValue), 0);
  // The capitalised default "OMNI" still resolves to 0 under code 201, so lookups of enumeration
  // words ignore case.
  EXPECT_EQ(mapper.findEnumValue("ALL", 201, mapper.findLightParam("ALL", "GEN", "TYPE")->defaultValue), 0);
  EXPECT_TRUE(printed().empty());
}

// setLengthScale rebuilds the tables from the built-in contents without printing the banner again,
// so the length defaults follow the new factor: AREAX gives 2 × 0.01 = 0.02.
TEST_F(XmlMap, AnotherLengthScaleRebuildsTheContentsSilently) {
  talvo::XmlMapper mapper(1.0);
  printed();
  mapper.setLengthScale(0.01);
  EXPECT_TRUE(printed().empty());
  EXPECT_EQ(mapper.lengthScale(), 0.01);
  // The new factor replaces the old one (1.0) and is not multiplied with it.
  EXPECT_EQ(mapper.findLightParam("ALL", "DET", "AREAX")->defaultValue, host::HostValue::real(2.0 * 0.01));
  EXPECT_EQ(mapper.findLightParam("ALL", "NOI", "VISIBILITYSCALE")->defaultValue,
            host::HostValue::vector({0.01, 0.01, 0.01}));
  // Everything else is as built.
  EXPECT_EQ(mapper.findDefaultValues("ALL", "LightGRRGB")->params.size(), 2);
  EXPECT_EQ(mapper.findEnumValue("ALL", 201, host::HostValue::string("Spot")), 1);
  EXPECT_TRUE(printed().empty());
}

// Building the contents with each host allocation failing in turn: the mapper reports
// the memory status and frees all it holds; a rebuild for another factor starts afresh
// and gives whole tables.
TEST_F(XmlMap, ContentsWithoutMemoryGiveTheMemoryStatusUntilRebuilt) {
  // Allocation n fails on pass n. Once construction makes fewer than n allocations no failure was
  // hit, and the sweep has covered every allocation.
  for (int64_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    const int64_t before = host::app::liveAllocations();
    bool reached = false;
    {
      const int64_t count = host::app::allocationCount();
      host::app::failAllocationAt(n);
      talvo::XmlMapper mapper(1.0);
      // reached is true only if the n-th allocation, the one set to fail, was actually attempted
      // during construction.
      reached = host::app::allocationCount() - count >= n;
      host::app::failAllocationAt(0);
      EXPECT_EQ(mapper.status(), reached ? talvo::kStatusOutOfMemory : talvo::kStatusOk);
      // A rebuild at another factor starts from scratch, so the status goes back to OK even after
      // a failed build, and the tables are whole again.
      mapper.setLengthScale(2.0);
      EXPECT_EQ(mapper.status(), talvo::kStatusOk);
      // The first and the last entries of the contents.
      EXPECT_EQ(mapper.findEnumWord("ALL", 101, "SmoothKnot"), 2);
      // The default gradient is the last entry the contents build, and the enumeration checked
      // just above is the first, so both ends must exist after the rebuild.
      const talvo::DefaultValues* last = mapper.findDefaultValues("ALL", "LightGRRGB");
      ASSERT_NE(last, nullptr);
      EXPECT_EQ(last->params.size(), 2);
    }
    EXPECT_EQ(host::app::liveAllocations(), before);
    // Without a failure hit, the live allocation count checked above proves that a failed build
    // freed everything it had made.
    if (!reached) {
      EXPECT_GT(n, 300) << "the sweep should pass every entry of the contents";
      break;
    }
  }
}

// Enumeration words match regardless of case and spaces: "Inverse Volumetric" finds
// InverseVolumetric. The same word can give different values under different codes, as "Custom"
// gives 8 under 210 and 1 under 211.
TEST_F(XmlMap, EnumerationWordsAndTheirMessages) {
  talvo::XmlMapper mapper(1.0);
  printed();
  struct Case {
    int32_t code;
    const char* word;
    int32_t value;
  };
  const Case found[] = {{201, "Spot", 1},       {201, "spot", 1},     {201, "SPOT", 1},  {201, "sPoT", 1},
                        {202, "InverseVolumetric", 3}, {202, "Inverse Volumetric", 3}, {101, "LinearKnot", 3},
                        {210, "Custom", 8},    {211, "Custom", 1},   {212, "custom", 1}, {206, "CD", 1}};
  // None of these finds print anything.
  for (const Case& c : found) EXPECT_EQ(mapper.findEnumValue("ALL", c.code, host::HostValue::string(c.word)), c.value) << c.word;
  EXPECT_TRUE(printed().empty());

  // Every failed lookup returns -1: an unknown word, an unknown code, a value that is not a
  // string, an empty string or an unknown set.
  EXPECT_EQ(mapper.findEnumValue("ALL", 201, host::HostValue::string("Torch")), -1);
  EXPECT_EQ(mapper.findEnumValue("ALL", 300, host::HostValue::string("Spot")), -1);
  EXPECT_EQ(mapper.findEnumValue("ALL", 201, host::HostValue::integer(1)), -1);
  EXPECT_EQ(mapper.findEnumValue("ALL", 201, host::HostValue::string("")), -1);
  EXPECT_EQ(mapper.findEnumValue("OTHER", 201, host::HostValue::string("Spot")), -1);
  // An unknown word or code is an error naming both. A non-string or empty value is only a
  // warning. A missing set is fatal.
  EXPECT_EQ(printed(), (std::vector<std::string>{"Error: Cannot find Channel Enum: 201 Torch",
                                                 "Error: Cannot find Channel Enum: 300 Spot",
                                                 "Warning: Enum value is not string:", "Warning: Enum value is empty:",
                                                 "Fatal: Missing EnumMap: OTHER"}));
}

// Each failed lookup prints one line, with the looked-up name in capitals, except findShaderParam,
// which returns null without printing.
TEST_F(XmlMap, LookupMessages) {
  talvo::XmlMapper mapper(1.0);
  printed();
  EXPECT_EQ(mapper.findLightChannel("ALL", "XYZ"), nullptr);
  EXPECT_EQ(mapper.findLightParam("ALL", "GEN", "NOPE"), nullptr);
  EXPECT_EQ(mapper.findLightParam("OTHER", "GEN", "TYPE"), nullptr);
  EXPECT_EQ(mapper.findShaderMapByName("ALL", "Plasma"), nullptr);
  EXPECT_EQ(mapper.findShaderMapById("ALL", 7), nullptr);
  EXPECT_EQ(mapper.findDefaultValues("ALL", "Nothing"), nullptr);
  // The shader map is found by the lower-case name "gkrgb", but its parameter "Nope" is not.
  EXPECT_EQ(mapper.findShaderParam(mapper.findShaderMapByName("ALL", "gkrgb"), "Nope"), nullptr);
  EXPECT_EQ(printed(), (std::vector<std::string>{"Error: Cannot find LightChannel: XYZ",
                                                 "Error: Cannot find LightParam: NOPE",
                                                 "Fatal: Missing LightChannelMap:", "Error: Cannot find Shader ID: Plasma",
                                                 "Error: Cannot find Shader ID: 7", "Error: Cannot find Default: Nothing"}));

  // The shader kinds and the default white gradient.
  const talvo::ShaderMap* rgb = mapper.findShaderMapById("ALL", 1001);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(rgb->name, "GRADIENTRGB");
  EXPECT_EQ(rgb->parentId, 1002);
  // Default names also match regardless of case. The set's root is the shader map with id 1001,
  // and it holds two parameters.
  const talvo::DefaultValues* white = mapper.findDefaultValues("ALL", "lightgrrgb");
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(white->root, rgb);
  ASSERT_EQ(white->params.size(), 2);
  EXPECT_EQ(white->params[0]->name, "INTERPOL");
  EXPECT_EQ(white->params[0]->c4dId, 1000);
  EXPECT_EQ(white->params[1]->defaultValue, host::HostValue::string("LCOLOR1GKRGB,LCOLOR2GKRGB"));
}

// A set created under an existing name is reported as a duplicate. Enum and default sets then come
// back null, while light channel maps and channels come back as the existing one.
TEST_F(XmlMap, BuildingRules) {
  talvo::XmlMapper mapper(2.0);
  printed();
  // Sets without a name are "ALL", which the built-in contents made already.
  EXPECT_EQ(mapper.createEnumMap(), nullptr);
  EXPECT_EQ(mapper.createDefaultMap(""), nullptr);
  talvo::LightChannelMap* all = mapper.createLightChannelMap();
  // Names are compared without case, so "all" returns the same map and reports the duplicate
  // again.
  EXPECT_EQ(all, mapper.createLightChannelMap("all"));
  EXPECT_EQ(printed(), (std::vector<std::string>{"Error: Duplicated EnumMap: ALL", "Error: Duplicated DefaultMap: ALL",
                                                 "Error: Duplicated LightChannelMap: ALL",
                                                 "Error: Duplicated LightChannelMap: ALL"}));

  talvo::LightChannelMap* mine = mapper.createLightChannelMap("Mine");
  talvo::LightChannel* first = mapper.addLightChannel(mine, "Extra");
  EXPECT_EQ(mapper.addLightChannel(mine, "Extra"), first);
  EXPECT_EQ(printed(), std::vector<std::string>{"Error: Duplicated LightChannel: Extra"});
  // A length-typed parameter with a string default is kept, with a warning, and its text is stored
  // in capitals. A length vector is multiplied by the factor 2.0, and type 10 is left unscaled.
  EXPECT_TRUE(mapper.addLightParam(first, "Size", 1, talvo::kTypeLength, host::HostValue::string("big")));
  EXPECT_TRUE(mapper.addLightParam(first, "Box", 2, talvo::kTypeLengthVector, host::HostValue::vector({1, 1, 1})));
  EXPECT_TRUE(mapper.addLightParam(first, "Plain", 3, 10, host::HostValue::vector({1, 1, 1})));
  // A parameter name that differs only in case is a duplicate, and addLightParam returns false.
  EXPECT_FALSE(mapper.addLightParam(first, "plain", 4, 10, host::HostValue()));
  EXPECT_EQ(printed(), (std::vector<std::string>{"Warning: wrong default type: Size", "Error: Duplicated LightParam: plain"}));
  // Lookups by names in capitals find the set, channel and parameter made with mixed-case names.
  EXPECT_EQ(mapper.findLightParam("MINE", "EXTRA", "SIZE")->defaultValue, host::HostValue::string("BIG"));
  EXPECT_EQ(mapper.findLightParam("MINE", "EXTRA", "BOX")->defaultValue, host::HostValue::vector({2, 2, 2}));
  EXPECT_EQ(mapper.findLightParam("MINE", "EXTRA", "PLAIN")->defaultValue, host::HostValue::vector({1, 1, 1}));

  // A default setting needs a root shader with the named parameter.
  talvo::DefaultMap* defaults = mapper.createDefaultMap("Mine");
  // Set "Mine" has no shader map of that name for id 5, so the values get no root, and any
  // parameter added to them fails.
  talvo::DefaultValues* orphan = mapper.addDefaultValues(defaults, "Orphan", 5);
  EXPECT_FALSE(mapper.addDefaultParam(orphan, "Color", host::HostValue()));
  EXPECT_EQ(printed(), (std::vector<std::string>{"Fatal: Missing ShaderMapInt: MINE", "Error: Cannot found ShaderRoot: Color"}));
}

}  // namespace
