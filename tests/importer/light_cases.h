// The mapped-light cases shared by the tests of the light builder and of whole imports:
// a light's parameter entries as an exporter writes them, and the host parameters the
// mapped light must carry at the length factor kScale.
#pragma once

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "host/gradient.h"
#include "host/values.h"
#include "loader_fixture.h"

namespace talvo_test {

using host::HostValue;

// Lengths in the table are expected as the written value times this factor: C4D_DET_AREAX 3.0 must
// arrive at 100010 as 3.0 × 0.01 = 0.03, and C4D_VIS_OUTERDISTANCE 10.0 at 70027 as 0.1.
constexpr double kScale = 0.01;
// Radians per degree: angles are written in degrees and expected in radians, so C4D_DET_INNERANGLE
// 30.0 must arrive at 90010 as 30 × kDegree, and C4D_SHA_ANGLE 45.0 at 50003 as 45 × kDegree.
constexpr double kDegree = std::numbers::pi / 180.0;

// A three-component real entry, the shape the table uses for colours and scales such as
// C4D_GEN_COLOR and C4D_VIS_RELATIVESCALE; the three values go into realCells in x, y, z order.
inline ts::ParameterEntry vector(const std::string& name, double x, double y, double z) {
  ts::ParameterEntry e;
  e.name = name;
  e.valueType = 3;
  e.rows = 3;
  e.columns = 0;
  e.realCells = {x, y, z};
  return e;
}
// An entry carrying only its name and no value, so the importer can be shown reporting it as not
// valid while the later entries still apply.
inline ts::ParameterEntry empty(const std::string& name) {
  ts::ParameterEntry e;
  e.name = name;
  return e;
}

// The gradient is built the way the light's gradient is expected to look, interpolation set to 2
// and the knots inserted in the given order. It is wrapped as a custom HostValue, which takes
// ownership through the moved pointer, so expectValues can compare it with the light's parameter
// by equality.
inline HostValue gradient(std::vector<host::GradientKnot> knots) {
  std::unique_ptr<host::Gradient> g = host::Gradient::alloc();
  g->getDataInstance().setInt32(host::kGradientInterpolation, 2);
  for (const host::GradientKnot& k : knots) g->insertKnot(k);
  return HostValue::custom(std::move(g));
}
// Only colour and position are set; every other knot field keeps its default, so a knot with no
// colour entry compares as black, as in the "by index" case.
inline host::GradientKnot knot(host::Vector colour, double position) {
  host::GradientKnot k;
  k.colour = colour;
  k.position = position;
  return k;
}
// White at both ends: what 100025 and 100026 are expected to hold when the entries give no
// gradient of their own.
inline HostValue whiteGradient() {
  return gradient({knot({1, 1, 1}, 0.0), knot({1, 1, 1}, 1.0)});
}

// Reals are written in single precision: the values are exact in it.
// One light of the table: its entries, how many host parameters it gets, some of them
// (none for a parameter that must stay unset), and the lines after "Process light: n".
struct LightCase {
  // A label for the case, meant to name a failing case in the test output.
  const char* what;
  std::vector<ts::ParameterEntry> entries;
  // The total number of host parameters the mapped light gets, checked apart from `values`, which
  // may hold only some of them.
  size_t count;
  std::map<int32_t, HostValue> values;
  // Defaults to empty, so a case that expects no console output can leave it out.
  std::vector<std::string> lines = {};
};

// `folder` is where the embedded textures land; the PHO case expects 90036 to be that folder
// joined with "Lamp.ies", so it must be the folder the import under test writes to. The table is
// rebuilt on every call.
inline std::vector<LightCase> lightTable(const host::Filename& folder) {
  // A default value, used in `values` to mark a parameter that must stay unset, which expectValues
  // checks by its type being none.
  const HostValue unset;
  // The counts add up per channel: GEN gives 10 and SHA 19, so "two channels" expects 29; "two
  // root shaders" expects 30, one fewer than DET's 31, because 100025 stays unset.
  // C4D_CAU_VOLUMEPHOTONS 5e9 does not fit in int32 and is expected as its maximum. In "by index",
  // C4D_DET_COLOR "5" names the knot list "6,7"; knot 6 has only a position, so it stays black.
  return {
      {"GEN: the type alone gives the channel's ten parameters",
       {textEntry("C4D_GEN_TYPE", "Spot")},
       10,
       {{90002, HostValue::integer(1)},
        {90000, HostValue::vector({1, 1, 1})},
        {90001, HostValue::real(1.0)},
        {90003, HostValue::integer(0)},
        {90004, HostValue::integer(0)},
        {90009, HostValue::integer(0)},
        {90015, HostValue::integer(0)},
        {100018, HostValue::integer(1)},
        {100019, HostValue::integer(1)},
        {90034, HostValue::integer(1)}}},
      {"GEN: words in any case, joined or not",
       {textEntry("C4D_GEN_TYPE", "sPOT"), textEntry("C4D_GEN_VISIBILITY", "InverseVolumetric"),
        textEntry("C4D_GEN_SHADOWTYPE", "area")},
       10,
       {{90002, HostValue::integer(1)}, {90004, HostValue::integer(3)}, {90003, HostValue::integer(3)}}},
      {"GEN: values of every kind",
       {vector("C4D_GEN_COLOR", 0.5, 0.25, 1.0), realEntry("C4D_GEN_INTENSITY", 2.5),
        realEntry("C4D_GEN_NOIILUMINATION", 1.9), textEntry("C4D_GEN_VISIBILITY", "Inverse Volumetric")},
       10,
       {{90000, HostValue::vector({0.5, 0.25, 1.0})},
        {90001, HostValue::real(2.5)},
        {90009, HostValue::integer(1)},
        {90004, HostValue::integer(3)},
        {90002, HostValue::integer(0)}}},
      {"DET: every parameter, lengths at the run's factor, the white gradient",
       {realEntry("C4D_DET_AREAX", 3.0), realEntry("C4D_DET_INNERANGLE", 30.0),
        realEntry("C4D_DET_SAMPLES", 12.7), textEntry("C4D_DET_AREASHAPE", "Sphere"),
        textEntry("C4D_DET_FALLOFF", "InverseSquareClamped")},
       31,
       {{100010, HostValue::real(3.0 * kScale)},
        {100011, HostValue::real(2.0 * kScale)},
        {100012, HostValue::real(2.0 * kScale)},
        {90025, HostValue::real(5.0 * kScale)},
        {90030, HostValue::real(0.1 * kScale)},
        {90010, HostValue::real(30.0 * kDegree)},
        {90011, HostValue::real(0.5235987755982988)},
        {100016, HostValue::integer(12)},
        {100015, HostValue::integer(2)},
        {90014, HostValue::integer(7)},
        {100025, whiteGradient()}}},
      {"DET: a gradient described by index",
       {textEntry("C4D_DET_COLOR", "5"), textEntry("C4D_GRADIENTRGB_KNOTS_5", "6,7"),
        realEntry("C4D_GKRGB_POSITION_6", 0.25), realEntry("C4D_GKRGB_POSITION_7", 0.75),
        vector("C4D_GKRGB_COLOR_7", 1.0, 0.5, 0.0)},
       31,
       {{100025, gradient({knot({0, 0, 0}, 0.25), knot({1.0, 0.5, 0.0}, 0.75)})}}},
      {"DET: a gradient naming itself is built once",
       {textEntry("C4D_DET_COLOR", "5"), textEntry("C4D_GRADIENTRGB_KNOTS_5", "5")},
       31,
       {{100025, gradient({host::GradientKnot{}})}},
       {"Error: Shader reference loop: 5", "Error: ShaderRoot is not GradientKnot: GRADIENTRGB"}},
      {"DET: two root shaders",
       {textEntry("C4D_DET_COLOR", "LightGRRGB,LightGRRGB")},
       30,
       {{100025, unset}},
       {"Error: Wrong root shader count: DET_COLOR 2"}},
      {"VIS",
       {vector("C4D_VIS_RELATIVESCALE", 2, 3, 4), realEntry("C4D_VIS_OUTERDISTANCE", 10.0),
        realEntry("C4D_VIS_DUST", 0.375)},
       16,
       {{70028, HostValue::vector({2, 3, 4})},
        {70027, HostValue::real(10.0 * kScale)},
        {70020, HostValue::real(0.25 * kScale)},
        {70021, HostValue::real(0.375)},
        {100026, whiteGradient()}}},
      {"PHO: the file in the texture folder",
       {textEntry("C4D_PHO_FILE", "Lamp.ies"), textEntry("C4D_PHO_UNIT", "lx"),
        realEntry("C4D_PHO_INTENSITY", 500.0)},
       6,
       {{90036, HostValue::filename(folder + host::Filename("Lamp.ies"))},
        {90037, HostValue::integer(2)},
        {90043, HostValue::real(500.0)}}},
      {"PHO: no file",
       {realEntry("C4D_PHO_USEIES", 1.0)},
       6,
       {{90042, HostValue::integer(1)}, {90036, HostValue::filename(host::Filename())}}},
      {"CAU",
       {realEntry("C4D_CAU_VOLUMEPHOTONS", 5e9), textEntry("C4D_CAU_FALLOFF", "InverseCubic"),
        realEntry("C4D_CAU_OUTERDISTANCE", 20.0)},
       9,
       {{91005, HostValue::integer(std::numeric_limits<int32_t>::max())},
        {91006, HostValue::integer(4)},
        {91008, HostValue::real(20.0 * kScale)},
        {91002, HostValue::integer(10000)}}},
      {"NOI",
       {vector("C4D_NOI_VISIBILITYSCALE", 1, 2, 3), textEntry("C4D_NOI_TYPE", "WavyTurbulence"),
        textEntry("C4D_NOI_KIND", "Both")},
       7,
       {{60009, HostValue::vector({1 * kScale, 2 * kScale, 3 * kScale})},
        {60000, HostValue::integer(3)},
        {90005, HostValue::integer(3)},
        {60003, HostValue::real(4.0)}}},
      {"SHA",
       {textEntry("C4D_SHA_SHADOWMAPSIZE", "1000"), realEntry("C4D_SHA_ANGLE", 45.0),
        realEntry("C4D_SHA_ABSBIAS", 2.0), vector("C4D_SHA_COLOR", 0.25, 0.5, 0.75)},
       19,
       {{1002, HostValue::integer(3)},
        {50003, HostValue::real(45.0 * kDegree)},
        {50016, HostValue::real(2.0 * kScale)},
        {50013, HostValue::vector({0.25, 0.5, 0.75})},
        {50002, HostValue::real(5.0 * kScale)}}},
      {"LEN",
       {textEntry("C4D_LEN_GLOW", "Sun2"), textEntry("C4D_LEN_REFLEXES", "custom"),
        realEntry("C4D_LEN_ROTATION", 90.0)},
       14,
       {{80014, HostValue::integer(16)},
        {80015, HostValue::integer(1)},
        {80005, HostValue::real(90.0 * kDegree)}}},
      {"two channels", {realEntry("C4D_GEN_INTENSITY", 2.0), realEntry("C4D_SHA_DENSITY", 0.5)}, 29, {}},
      {"an unknown word",
       {textEntry("C4D_GEN_TYPE", "Spott")},
       9,
       {{90002, unset}},
       {"Error: Cannot find Channel Enum: 201 Spott", "Error: Cannot find Channel Enum: 201 Spott",
        "Error: Not found enum value: GEN_TYPE"}},
      {"values of the wrong type: the defaults stand",
       {realEntry("C4D_GEN_TYPE", 1.0), textEntry("C4D_GEN_INTENSITY", "bright")},
       10,
       {{90002, HostValue::integer(0)}, {90001, HostValue::real(1.0)}},
       {"Warning: Not found GetXmlValue: 'C4D_GEN_TYPE'",
        "Warning: Not found GetXmlValue: 'C4D_GEN_INTENSITY'"}},
      {"entries without value or name",
       {empty("C4D_GEN_COLOR"), realEntry("Lamp_Colour", 1.0), realEntry("C4D_GEN_INTENSITY", 2.0)},
       10,
       {{90000, HostValue::vector({1, 1, 1})}, {90001, HostValue::real(2.0)}},
       {"Warning: Parameter not valid: C4D_GEN_COLOR", "Warning: Parameter not valid: "}},
      {"only the version entries", {realEntry("C4D_VER_MAIN", 22.0), realEntry("C4D_VER_SUB", 1.0)}, 0, {}},
  };
}

// Each value is set as given; a value of none must stay unset.
inline void expectValues(const host::Container& data, const std::map<int32_t, HostValue>& values) {
  // The map runs in ascending id order; the trace adds the id to any failure below, so a mismatch
  // names its parameter.
  for (const auto& [id, value] : values) {
    SCOPED_TRACE(id);
    const HostValue* set = data.getValue(id);
    // getValue gives null for a parameter that was never set; that is the only result accepted for
    // an unset case.
    if (value.type() == host::kValueNone) {
      EXPECT_EQ(set, nullptr);
    } else {
      // ASSERT leaves this function on a missing value, before the dereference below; the
      // remaining ids of the case then go unchecked.
      ASSERT_NE(set, nullptr);
      EXPECT_EQ(*set, value);
    }
  }
}

// A scene of lights named "Lamp", one for each list of entries, with the embedded
// photometric file "Lamp.ies" that the cases name.
inline ts::SceneDescription mappedLightScene(const std::vector<std::vector<ts::ParameterEntry>>& lights) {
  ts::SceneDescription scene;
  ts::TextureRecord lamp;
  lamp.name = "Lamp";
  lamp.path = "Lamp.ies";
  lamp.data = {'I', 'E', 'S', 'N', 'A'};
  // One texture record shared by every light; each light's PHO entries refer to it by the name
  // "Lamp.ies".
  scene.textures = {lamp};
  // Lights are appended in the order of the lists given, one light per list, so results can be
  // paired with the input lists by position.
  for (const auto& entries : lights) {
    ts::LightRecord light;
    light.name = "Lamp";
    light.parameters.entries = entries;
    scene.lights.push_back(light);
  }
  return scene;
}

}  // namespace talvo_test
