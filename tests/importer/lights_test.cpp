// The lights of whole imports run through the controller: plain and mapped lights, their
// names, places, targets and layers, in the lights phase and in the instance pass, and
// the mapped parameters as a saved document keeps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>

#include "host/app.h"
#include "host/dialog.h"
#include "host/document_file.h"
#include "host/resource.h"
#include "host/scene.h"
#include "light_cases.h"
#include "instance_answers.h"
#include "loader_fixture.h"
#include "talvo_import_c4d_controller.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_dialog.h"
#include "talvo_import_c4d_message.h"
#include "talvo_import_c4d_tag_nosort.h"
#include "talvo_import_c4d_tag_noupdate.h"
#include "talvo_import_c4d_tag_null.h"
#include "talvo_import_c4d_tag_talvo.h"

namespace {

using namespace talvo_test;

using Sets = std::vector<std::pair<const char*, HostValue>>;

HostValue on(int32_t v) {
  return HostValue::integer(v);
}

// Three placed elements of the library part "Lamp" at (10 i, 0, 2), turned by 90 degrees
// and twice as wide as the part, the second mirrored, each with one Brick triangle and
// one spot light "Bulb" numbered 2 above it; then the free omni light "Room" and the free
// spot light "Garden" numbered 7.
ts::SceneDescription lampScene() {
  ts::SceneDescription d;
  d.shaders = {{.name = "Brick"}};
  d.shaderInternals.resize(1);
  d.shaderC4D.resize(1);
  d.stories = {{0, "Ground", {0, 300}}};
  d.classes = {{1, "Lamp"}};
  d.layers = {{"Walls"}, {"Lighting"}};
  d.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  for (int i = 0; i < 3; ++i) {
    ts::ElementRecord e{
        .layerIndex = 1, .name = "Lamp " + std::to_string(i), .placed = true, .libraryName = "Lamp"};
    e.position = {10.0 * i, 0, 2};
    e.angle = 90;
    e.size = {2, 1, 1};
    e.mirrored = i == 1;
    d.elements.push_back(e);
    d.polygons.push_back({.shaderIndex = 0, .elementIndex = i, .pointIndices = {0, 1, 2}});
    d.uvws.push_back({.uv = {{0, 0}, {1, 0}, {0, 1}}});

    ts::LightRecord& l = d.lights.emplace_back();
    l.elementIndex = i;
    l.kind = 2;
    l.name = "Bulb";
    l.lightNumber = 2;
    l.position = {10.0 * i + 1, 3, 2.5};
    l.target = {10.0 * i + 1, 0, 4};
  }
  ts::LightRecord& room = d.lights.emplace_back();
  room.kind = 1;
  room.name = "Room";
  room.position = {5, 4, 6};
  room.color = {0.5, 0.25, 1.0};
  room.shadowType = 2;
  room.brightness = 0.75;
  room.falloffDistance = 40;
  room.falloffRadius = 3;
  ts::LightRecord& garden = d.lights.emplace_back();
  garden.kind = 2;
  garden.name = "Garden";
  garden.lightNumber = 7;
  garden.position = {-3, 5, 1};
  garden.target = {0, 0, 0};
  garden.spotRadius = 2;
  garden.innerAngle = 20;
  garden.outerAngle = 40;
  garden.innerDistance = 0.5;
  return d;
}

// A placement as the host applies it: scale, then the heading about the vertical axis,
// then the position.
host::Vector place(const host::BaseObject* o, const host::Vector& p) {
  const host::Vector s = o->getRelScale(), at = o->getRelPos();
  const double h = o->getRelRot().x;
  const double x = p.x * s.x, y = p.y * s.y, z = p.z * s.z;
  return {at.x + x * std::cos(h) + z * std::sin(h), at.y + y, at.z - x * std::sin(h) + z * std::cos(h)};
}

// Where an object lies in the document: its placement and those of every object above.
host::Vector world(const host::BaseObject* o) {
  host::Vector p{};
  for (; o; o = o->getUp()) p = place(o, p);
  return p;
}

void expectNear(const host::Vector& a, const host::Vector& b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  EXPECT_NEAR(a.z, b.z, 1e-9);
}

std::vector<host::BaseObject*> lightsOf(const host::BaseDocument* document) {
  std::vector<host::BaseObject*> lights;
  for (host::BaseObject* o : document->allObjects())
    if (o->getType() == host::kObjectLight) lights.push_back(o);
  return lights;
}

host::BaseObject* child(const host::BaseObject* parent, const host::String& name) {
  for (host::BaseObject* o = parent ? parent->getDown() : nullptr; o; o = o->getNext())
    if (o->getName() == name) return o;
  return nullptr;
}

// The target null that a light's target tag links, or nullptr without a tag.
const host::BaseObject* targetOf(const host::BaseObject* light) {
  const host::BaseTag* tag = light->getTag(host::kTagTarget);
  if (!tag) return nullptr;
  const HostValue* link = tag->getData().getValue(1001);
  return link ? host::linkedObject(*link, light->getDocument()) : nullptr;
}

std::vector<int32_t> parameterIds(const host::BaseObject* o) {
  std::vector<int32_t> ids;
  for (const auto& [id, value] : o->getData().entries()) ids.push_back(id);
  return ids;
}

class Lights : public ::testing::Test {
 protected:
  void SetUp() override {
    host::app::setPluginFolder(TALVO_BINARY_DIR "/plugins/TALVO_import_r16");
    host::app::setDocumentsFolder(temp_.file("documents"));
    ASSERT_TRUE(host::initResource(TALVO_SOURCE_RES_DIR));
    ASSERT_TRUE(talvo::registerTalvoTag() && talvo::registerNewNullTag() && talvo::registerNoSortTag() &&
                talvo::registerNoUpdateTag() &&
                talvo::registerObjectNode());
    host::app::setConsoleSink([this](const host::String& line) { console_.push_back(line); });
  }
  void TearDown() override {
    controller_.reset();
    host::app::setDialogUser(nullptr);
    host::app::resetDocuments();
    host::app::resetPlugins();
    host::app::reset();
  }

  // Imports the scene into a new empty document with the options set as named
  // (optimizing off, lights on); `instances` answers the instance dialog.
  int32_t import(const ts::SceneDescription& scene, Sets sets, const std::string& instances = "none") {
    host::app::resetDocuments();
    console_.clear();
    document_ = host::BaseDocument::alloc();
    host::insertBaseDocument(document_);
    const std::string file = temp_.file("House.TALVO");
    if (!ts::writeSceneFile(scene, file)) return -1;
    sets.insert(sets.begin(), {{"optimize", on(0)}, {"untriangulate", on(0)}, {"importLights", on(1)}});
    // Every import starts from the factory settings, not from the last one confirmed.
    host::app::resetWorldPreferences();
    host::app::setDialogUser([=](host::GeModalDialog& dialog) {
      if (dialog.resourceId() == talvo::kInstanceDialogResource) {
        answerInstances(dialog, instances);
        return;
      }
      for (const auto& [name, value] : sets)
        EXPECT_TRUE(host::userSet(dialog, talvo::findOption(name)->key, value)) << name;
      host::userPress(dialog, host::kDialogOk);
    });
    controller_ = std::make_unique<talvo::ImportController>();
    return controller_->runImport(document_, true, host::Filename(file));
  }

  host::BaseObject* root() const { return document_->getFirstObject(); }
  host::BaseObject* lightsNull() const { return child(root(), host::loadString(13000)); }

  TempFolder temp_;
  host::BaseDocument* document_ = nullptr;
  std::vector<std::string> console_;
  std::unique_ptr<talvo::ImportController> controller_;
};

// Without instances every light is made in the lights phase, under the lights null, in
// world coordinates less the centre: a lamp's light named after its library part and its
// number, a free light after itself; every light but an omni light with its target null.
TEST_F(Lights, TheLightsPhaseMakesEveryLightInWorldCoordinates) {
  ts::SceneDescription scene = lampScene();
  scene.info.sceneBox = {-2, 0, 2, 4, 6, 8};
  ASSERT_EQ(import(scene, {{"centerAtOrigin", on(1)}, {"splitByLayer", on(1)}}), talvo::kStatusOk);
  const double* c = controller_->options().originNew;
  ASSERT_NE(c[0] + c[1] + c[2], 0.0) << "the scene has a centre";
  auto centred = [&](host::Vector p) { return host::Vector{p.x - c[0], p.y - c[1], p.z - c[2]}; };

  host::BaseObject* null = lightsNull();
  ASSERT_NE(null, nullptr);
  ASSERT_NE(null->getTag(talvo::kTagNoSort), nullptr);
  EXPECT_EQ(null->getTag(talvo::kTagNoSort)->getData().getInt32(talvo::kNoSortKeepOrder), 1);

  struct Expect {
    const char* name;
    int32_t type;
    host::Vector position;
    const char* target;  // nullptr: no target null and no target tag
    host::Vector targetPosition;
    const char* layer;
  };
  const Expect expected[] = {
      {"Lamp :: 2", 1, {1, 3, 2.5}, "Lamp :: 2 :: Target", {1, 0, 4}, "Lighting"},
      {"Lamp :: 2", 1, {11, 3, 2.5}, "Lamp :: 2 :: Target", {11, 0, 4}, "Lighting"},
      {"Lamp :: 2", 1, {21, 3, 2.5}, "Lamp :: 2 :: Target", {21, 0, 4}, "Lighting"},
      {"Room", 0, {5, 4, 6}, nullptr, {}, ""},
      {"Garden :: 7", 1, {-3, 5, 1}, "Garden :: 7 :: Target", {0, 0, 0}, ""},
  };
  // Made from the last to the first, each first under the null after its target null.
  const host::BaseObject* o = null->getDown();
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.name);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->getType(), host::kObjectLight);
    EXPECT_EQ(o->getName(), e.name);
    EXPECT_EQ(o->getData().getInt32(90002, -1), e.type);
    expectNear(o->getRelPos(), centred(e.position));
    EXPECT_EQ(o->getLayerObject() ? o->getLayerObject()->getName() : "", e.layer);
    const host::BaseObject* target = targetOf(o);
    if (!e.target) {
      EXPECT_EQ(o->getTag(host::kTagTarget), nullptr);
      o = o->getNext();
      continue;
    }
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target, o->getNext());
    EXPECT_EQ(target->getType(), host::kObjectNull);
    EXPECT_EQ(target->getName(), e.target);
    expectNear(target->getRelPos(), centred(e.targetPosition));
    EXPECT_EQ(target->getLayerObject() ? target->getLayerObject()->getName() : "", e.layer);
    o = target->getNext();
  }
  EXPECT_EQ(o, nullptr);
  EXPECT_EQ(lightsOf(document_).size(), 5u);

  // A plain light's basic values in their order; an omni light has no cone.
  const host::BaseObject* room = child(null, "Room");
  EXPECT_EQ(parameterIds(room), (std::vector<int32_t>{90002, 90000, 90001, 90003, 70001, 70009, 70027}));
  EXPECT_EQ(room->getData().getVector(90000), (host::Vector{0.5, 0.25, 1.0}));
  EXPECT_EQ(room->getData().getReal(90001), 0.75);
  EXPECT_EQ(room->getData().getInt32(90003), 2);
  EXPECT_EQ(room->getData().getReal(70009), 40);
  EXPECT_EQ(room->getData().getReal(70027), 3);
  const host::BaseObject* garden = child(null, "Garden :: 7");
  EXPECT_EQ(parameterIds(garden), (std::vector<int32_t>{90002, 90000, 90001, 90003, 90018, 90010, 90012,
                                                        90011, 70001, 70004, 70009, 70027}));
  EXPECT_EQ(garden->getData().getInt32(90018), 1);
  EXPECT_NEAR(garden->getData().getReal(90010), 20 * std::numbers::pi / 180, 1e-12);
  EXPECT_NEAR(garden->getData().getReal(90011), 40 * std::numbers::pi / 180, 1e-12);
  EXPECT_EQ(garden->getData().getReal(90012), 2);
  EXPECT_EQ(garden->getData().getReal(70004), 0.5);

  // The console names each light with its index, from the last to the first.
  const std::vector<std::string> logged = {
      talvo::kSectionLine, "Create Light: Garden :: 7  Isbase: 0  Element index 4",
      talvo::kSectionLine, "Create Light: Room  Isbase: 0  Element index 3",
      talvo::kSectionLine, "Create Light: Lamp  Isbase: 0  Element index 2"};
  EXPECT_NE(std::search(console_.begin(), console_.end(), logged.begin(), logged.end()), console_.end());
}

// With the lamps as an instance group, their lights are made with the lamps, once each:
// with instances on the base geometry that every instance shows, as objects on each
// member; with materials on the member's null, without them on its one polygon object.
TEST_F(Lights, TheLightsOfInstancedLampsAreMadeOnceWithTheirGeometry) {
  struct Case {
    const char* instances;
    int32_t materials;
    std::vector<const char*> names;  // the lamp lights, in document order
    int32_t holderType;
  };
  const Case cases[] = {
      {"instances", 1, {"Lamp :: Light :: 2"}, host::kObjectNull},
      {"instances", 0, {"Lamp :: Light :: 2"}, host::kObjectPolygon},
      {"objects",
       1,
       {"Lamp :: 0 :: Light :: 2", "Lamp :: 1 :: Light :: 2", "Lamp :: 2 :: Light :: 2"},
       host::kObjectNull},
      {"objects",
       0,
       {"Lamp :: 0 :: Light :: 2", "Lamp :: 1 :: Light :: 2", "Lamp :: 2 :: Light :: 2"},
       host::kObjectPolygon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.instances) + (c.materials ? " with materials" : " without materials"));
    ASSERT_EQ(import(lampScene(), {{"createMaterials", on(c.materials)}}, c.instances), talvo::kStatusOk);
    // The lights phase makes only the free lights.
    std::vector<std::string> phase;
    for (host::BaseObject* o = lightsNull()->getDown(); o; o = o->getNext())
      if (o->getType() == host::kObjectLight) phase.push_back(o->getName());
    EXPECT_EQ(phase, (std::vector<std::string>{"Room", "Garden :: 7"}));

    std::vector<host::BaseObject*> lamps;
    for (host::BaseObject* o : lightsOf(document_))
      if (o->getUp() != lightsNull()) lamps.push_back(o);
    ASSERT_EQ(lamps.size(), c.names.size());
    const bool asInstances = std::string(c.instances) == "instances";
    const host::BaseObject* group =
        asInstances ? child(child(root(), host::loadString(13003)), "Lamp") : nullptr;
    for (size_t i = 0; i < lamps.size(); ++i) {
      const host::BaseObject* light = lamps[i];
      EXPECT_EQ(light->getName(), c.names[i]);
      EXPECT_EQ(light->getUp()->getType(), c.holderType);
      const host::BaseObject* target = targetOf(light);
      ASSERT_NE(target, nullptr);
      EXPECT_EQ(target->getName(), std::string(c.names[i]) + " :: Target");
      EXPECT_EQ(target->getUp(), light->getUp());
      if (!asInstances) {
        // In the member's frame: its placement gives the scene's positions back.
        expectNear(world(light), {10.0 * double(i) + 1, 3, 2.5});
        expectNear(world(target), {10.0 * double(i) + 1, 0, 4});
        continue;
      }
      // The base sits hidden below the sources null; each instance shows it where its
      // lamp stands, so the first lamp's instance gives the first lamp's light back.
      ASSERT_NE(group, nullptr);
      const host::BaseObject* base = child(child(root(), host::loadString(13004)), "Lamp");
      ASSERT_NE(base, nullptr);
      bool below = false;
      for (const host::BaseObject* o = light; o; o = o->getUp()) below = below || o == base;
      EXPECT_TRUE(below);
      const host::BaseObject* first = child(group, "Lamp :: 0");
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(host::linkedObject(*first->getData().getValue(1001), document_), base);
      auto shown = [&](const host::BaseObject* o) {
        host::Vector p{};
        for (; o != base->getUp(); o = o->getUp()) p = place(o, p);
        return place(first, p);
      };
      expectNear(shown(light), {1, 3, 2.5});
      expectNear(shown(target), {1, 0, 4});
    }
    const std::string log = asInstances ? "Create Light: Lamp :: Light  Isbase: 1  Element index 0"
                                        : "Create Light: Lamp :: 1 :: Light  Isbase: 0  Element index 1";
    EXPECT_EQ(std::count(console_.begin(), console_.end(), log), 1);
  }
}

// Progress after every light of the phase, of the lights handled before it; the cancel
// check after every light made: Escape answered Yes after the first light (the last one)
// ends the import with that light made.
TEST_F(Lights, TheLightsPhaseReportsProgressAndStopsWhenCancelled) {
  const host::String phaseText = host::loadString(10905);
  std::vector<int32_t> percents;
  host::app::setStatusObserver([&](const host::app::StatusBar& bar) {
    if (bar.text == phaseText && bar.percent >= 0) percents.push_back(bar.percent);
  });
  ASSERT_EQ(import(lampScene(), {}), talvo::kStatusOk);
  percents.erase(std::unique(percents.begin(), percents.end()), percents.end());
  EXPECT_EQ(percents, (std::vector<int32_t>{0, 20, 40, 60, 80}));

  host::app::setKeySource([&](int32_t) { return host::app::statusBar().text == phaseText; });
  host::app::queueAnswers({6});
  EXPECT_EQ(import(lampScene(), {}), talvo::kStatusCancelled);
  host::app::setKeySource(nullptr);
  host::app::setStatusObserver(nullptr);
  ASSERT_EQ(lightsOf(document_).size(), 1u);
  EXPECT_EQ(lightsOf(document_)[0]->getName(), "Garden :: 7");
}

TEST_F(Lights, WithLightsOffNoLightIsMadeAnywhere) {
  for (const char* instances : {"none", "objects", "instances"}) {
    for (int32_t materials : {1, 0}) {
      SCOPED_TRACE(std::string(instances) + " " + std::to_string(materials));
      ASSERT_EQ(import(lampScene(), {{"importLights", on(0)}, {"createMaterials", on(materials)}}, instances),
                talvo::kStatusOk);
      EXPECT_TRUE(lightsOf(document_).empty());
      EXPECT_EQ(lightsNull(), nullptr);
      for (const std::string& line : console_)
        EXPECT_EQ(line.rfind("Create Light:", 0), std::string::npos) << line;
    }
  }
}

// A mapped light takes its kind from its own type parameter: photometric makes it the
// photometric type with a target, an omni type has none, and a type that is not an
// integer ends the import before the light is inserted.
TEST_F(Lights, AMappedLightsKindComesFromItsParameters) {
  ts::SceneDescription scene =
      mappedLightScene({{textEntry("C4D_GEN_TYPE", "Spot"), realEntry("C4D_PHO_USEIES", 1.0)},
                        {textEntry("C4D_GEN_TYPE", "Omni")}});
  ASSERT_EQ(import(scene, {}), talvo::kStatusOk);
  const host::BaseObject* photometric = lightsNull()->getDown();
  ASSERT_NE(photometric, nullptr);
  EXPECT_EQ(photometric->getData().getInt32(90002), 9);
  ASSERT_NE(targetOf(photometric), nullptr);
  EXPECT_EQ(targetOf(photometric)->getName(), "Lamp :: Target");
  const host::BaseObject* omni = photometric->getNext()->getNext();
  ASSERT_NE(omni, nullptr);
  EXPECT_EQ(omni->getType(), host::kObjectLight);
  EXPECT_EQ(omni->getData().getInt32(90002, -1), 0);
  EXPECT_EQ(omni->getTag(host::kTagTarget), nullptr);
  EXPECT_EQ(omni->getNext(), nullptr);

  scene = mappedLightScene({{textEntry("C4D_GEN_TYPE", "Spot")}, {textEntry("C4D_GEN_TYPE", "Spott")}});
  EXPECT_EQ(import(scene, {}), talvo::kStatusLightParameter);
  EXPECT_EQ(lightsNull()->getDown(), nullptr);
  EXPECT_TRUE(lightsOf(document_).empty());
}

// Every mapped-light case imported, as far as a light needs a type given a spot type,
// saved as a document file and loaded again: each light keeps its mapped parameters,
// gradients and the photometric file included.
TEST_F(Lights, MappedParametersOfEveryChannelSurviveTheSavedDocument) {
  std::vector<LightCase> table = lightTable(host::Filename());
  std::vector<std::vector<ts::ParameterEntry>> lights;
  std::vector<bool> typed;
  for (const LightCase& c : table) {
    bool general = false;
    for (const ts::ParameterEntry& e : c.entries) general = general || e.name.rfind("C4D_GEN_", 0) == 0;
    lights.push_back(c.entries);
    if (!general) lights.back().push_back(textEntry("C4D_GEN_TYPE", "Spot"));
    typed.push_back(!general);
  }
  // The case of an unknown type word has no type: it stands alone in the test above.
  const size_t untyped =
      size_t(std::find_if(table.begin(), table.end(),
                          [](const LightCase& c) {
                            return c.values.contains(90002) && c.values.at(90002).type() == host::kValueNone;
                          }) -
             table.begin());
  ASSERT_LT(untyped, table.size());
  lights.erase(lights.begin() + std::ptrdiff_t(untyped));
  table.erase(table.begin() + std::ptrdiff_t(untyped));
  typed.erase(typed.begin() + std::ptrdiff_t(untyped));

  ASSERT_EQ(import(mappedLightScene(lights), {{"scale", HostValue::real(kScale)}}), talvo::kStatusOk);
  const host::Filename folder = controller_->options().textureFolder;
  table = lightTable(folder);
  table.erase(table.begin() + std::ptrdiff_t(untyped));

  const std::string file = temp_.file("House.doc");
  ASSERT_TRUE(host::saveDocument(*document_, host::Filename(file)));
  host::String error;
  std::unique_ptr<host::BaseDocument, void (*)(host::BaseDocument*)> loaded(
      host::loadDocument(host::Filename(file), &error),
      [](host::BaseDocument* d) { host::BaseDocument::free(d); });
  ASSERT_NE(loaded, nullptr) << error;
  const host::BaseObject* null = child(loaded->getFirstObject(), host::loadString(13000));
  ASSERT_NE(null, nullptr);
  std::vector<const host::BaseObject*> built;
  for (const host::BaseObject* o = null->getDown(); o; o = o->getNext())
    if (o->getType() == host::kObjectLight) built.push_back(o);
  ASSERT_EQ(built.size(), table.size());

  for (size_t i = 0; i < table.size(); ++i) {
    const LightCase& c = table[i];
    SCOPED_TRACE(c.what);
    const host::BaseObject* light = built[i];
    EXPECT_EQ(light->getData().size(), c.count + (typed[i] ? 10 : 0));
    std::map<int32_t, HostValue> values = c.values;
    if (typed[i]) values.emplace(90002, HostValue::integer(1));
    // A photometric light takes the photometric type.
    if (const auto p = values.find(90042); p != values.end() && p->second.getInt32() != 0)
      values[90002] = HostValue::integer(9);
    expectValues(light->getData(), values);
    // A directed light aims at its target null.
    const int32_t kind = light->getData().getInt32(90002);
    const host::BaseTag* tag = light->getTag(host::kTagTarget);
    EXPECT_EQ(tag != nullptr, kind != 0);
    if (tag) {
      EXPECT_EQ(host::linkedObject(*tag->getData().getValue(1001), loaded.get()), light->getNext());
      EXPECT_EQ(light->getNext()->getName(), "Lamp :: Target");
    }
  }
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder.string()) / "Lamp.ies"));
}

}  // namespace
