// Document files: saving and loading, damaged files, and undo checked through the JSON.
#include "host/document_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <span>

#include "host/app.h"
#include "host/gradient.h"
#include "host/material.h"
#include "host/plugins.h"
#include "host/scene.h"

namespace {

using namespace host;
namespace fs = std::filesystem;

// Id under which registerMarker registers the test tag plug-in; the tests find the tag by this id
// after loading, including after the plug-ins are reset.
constexpr int32_t kMarkerTag = 1059001;  // a plug-in tag of the tests
// Parameter id that holds a link on Group, Lamp, Box copy and Wood; in the file it appears as the
// key "1006".
constexpr int32_t kLinkParam = 1006;
// Material parameter holding a link to one of the material's shaders, written as "8006" with a
// {"shader": n} reference.
constexpr int32_t kMaterialShaderLink = 8006;

// Tag data whose init puts 7 under id 1; the sample then sets 42 there, so a loaded value of 42
// shows the saved parameters win over the plug-in's defaults.
class MarkerTag : public TagData {
 public:
  bool init(Container& data) override {
    data.setInt32(1, 7);
    return true;
  }
};

// SetUp asserts this returns true, and TearDown resets the plug-ins, so every test registers the
// marker afresh.
bool registerMarker() {
  return registerTagPlugin(
      kMarkerTag, "Marker", kTagVisible, [] { return new MarkerTag; }, "Tmarker", 0);
}

// Allocates an object of the given type, names it and inserts it last, so insertion order is the
// depth-first order that link numbers in the file count by.
BaseObject* add(BaseDocument* doc, int32_t type, const char* name, BaseObject* parent = nullptr) {
  BaseObject* o = BaseObject::alloc(type);
  o->setName(name);
  // A child goes after the parent's last child. A top-level object needs the loop below, which
  // walks to the end of the top-level list; with an empty document pred stays null and the object
  // becomes the first.
  BaseObject* pred = parent ? parent->getDownLast() : nullptr;
  if (!parent)
    for (BaseObject* top = doc->getFirstObject(); top; top = top->getNext()) pred = top;
  doc->insertObject(o, parent, pred);  // as the last child or top-level object
  return o;
}

// Linear search over every object in the document; returns the first object with the name, or
// nullptr. Names in the sample are unique, so the first match is the only one.
BaseObject* byName(const BaseDocument* doc, const String& name) {
  for (BaseObject* o : doc->allObjects())
    if (o->getName() == name) return o;
  return nullptr;
}

// A document with a bit of everything:
//   Group (null, layer Walls)        params of every value kind, a forward link to Lamp
//     Box (polygon, layer Inner)     a quad and a triangle, UVW, normals, phong, texture,
//                                    the marker plug-in tag
//     Lamp (light, layer Lights)     a link back to Box, a colour gradient of two knots
//   Rig (null)
//     Camera                         a focal length of its own, a target tag linking to
//                                    Aim; the active view looks through it in mode 2
//     Aim (null) > Deep (null)
//   Box copy (instance)              a link to Box
// and two materials:
//   Wood     a filter shader over a bitmap shader; links to the filter (a parameter and
//            the colour channel), to Box, and from its bump channel to the bitmap
//   Meadow   a bitmap shader it links; Box's grass tag links Meadow, the texture tag Wood
BaseDocument* makeSampleDocument() {
  // Layers go in as Walls, Inner under Walls, then Lights; the file numbers them in that order (0,
  // 1, 2), which gives three layers in all.
  BaseDocument* doc = BaseDocument::alloc();
  doc->setDocumentName("House");
  doc->setDocumentPath(Filename("scenes/House.doc"));
  LayerObject* walls = LayerObject::alloc();
  walls->setName("Walls");
  walls->insertUnderLast(doc);
  LayerObject* inner = LayerObject::alloc();
  inner->setName("Inner");
  inner->insertUnderLast(doc, walls);
  LayerObject* lights = LayerObject::alloc();
  lights->setName("Lights");
  lights->insertUnderLast(doc);

  // Depth first these are Group 0, Box 1, Lamp 2, Rig 3, Camera 4, Aim 5, Deep 6, Box copy 7:
  // eight objects, three of them top-level. The JSON checks rely on these numbers, such as the
  // link to Lamp written as 2.
  BaseObject* group = add(doc, kObjectNull, "Group");
  BaseObject* box = add(doc, kObjectPolygon, "Box", group);
  BaseObject* lamp = add(doc, kObjectLight, "Lamp", group);
  BaseObject* rig = add(doc, kObjectNull, "Rig");
  BaseObject* camera = add(doc, kObjectCamera, "Camera", rig);
  BaseObject* aim = add(doc, kObjectNull, "Aim", rig);
  add(doc, kObjectNull, "Deep", aim);
  BaseObject* copy = add(doc, kObjectInstance, "Box copy");

  {
    // The gradient is moved into the value, so the lamp's container owns it. The loaded knots are
    // compared by position, so their insertion order must survive the round trip.
    std::unique_ptr<Gradient> gradient = Gradient::alloc();
    gradient->getDataInstance().setInt32(kGradientInterpolation, 2);
    gradient->insertKnot({{1.0, 0.5, 0.25}, 0.75, 0.0, 0.5, 0});
    gradient->insertKnot({{0.0, 0.0, 0.0}, 1.0, 1.0, 0.25, 3});
    lamp->getDataInstance().setValue(100025, HostValue::custom(std::move(gradient)));
  }
  // Stored as custom data; in the file it is written under "2117" with its scale and unit fields,
  // as FileTextKeepsValueKindsApart checks.
  doc->getSettingsInstance().setValue(kDocumentProjectScale,
                                      HostValue::custom(std::make_unique<UnitScaleData>(0.01, 2)));
  // Setting 100 links to Camera; the "negative link" damage case rewrites this same entry.
  doc->getSettingsInstance().setValue(100, linkValue(camera));

  group->setSelected(true);
  group->setLayerObject(walls);
  // Group's parameters cover one value of each kind: integer, real, vector, string, filename,
  // empty value, a link and a null link.
  Container& g = group->getDataInstance();
  g.setInt32(1000, 1);
  g.setReal(1001, 1.0);
  // The tiny z component must survive the text round trip for the full JSON comparison after
  // reloading to hold.
  g.setVector(1002, {0.5, -2.0, 1e-9});
  // Non-ASCII bytes and embedded double quotes, both of which the JSON writer must escape and the
  // reader restore.
  g.setString(1003,
              "K\xC3\xBC"
              "che \"quoted\"");
  g.setFilename(1004, Filename("tex/wood.png"));
  // An empty value; the "unknown custom data" damage case replaces it with a custom value the
  // loader cannot read.
  g.setValue(1005, HostValue());
  g.setValue(kLinkParam, linkValue(lamp));
  g.setValue(1007, linkValue(nullptr));

  // Eight points and two polygons. Point i takes x from bit 0, y from bit 1 and z from (i >> 2) +
  // 0.1; for example, i = 5 (binary 101) gives {1, 0, 1.1}.
  PolygonObject* mesh = toPolygonObject(box);
  mesh->resizeObject(8, 2);
  for (int32_t i = 0; i < 8; ++i)
    mesh->getPointW()[i] = {double(i & 1), double((i >> 1) & 1), double(i >> 2) + 0.1};
  mesh->getPolygonW()[0] = {0, 1, 3, 2};
  // The last corner is repeated, a triangle stored as a quad. Indices 0..7 are valid, so the
  // damage case that uses 8 is one past the end.
  mesh->getPolygonW()[1] = {4, 5, 7, 7};
  box->setRelPos({10.0, 0.0, -3.25});
  box->setEditorMode(kModeOff);
  box->setLayerObject(inner);
  // Tag order comes from creation: the point and polygon tags at 0 and 1, then UVW 2, normals 3,
  // phong 4, texture 5, marker 6 and grass 7. The tests reach tags by these indices.
  BaseTag* uvw = box->makeTag(kTagUvw);
  // One entry of four vectors per polygon; the second repeats its last corner like the triangle.
  // Erasing a corner must fail with "not four vectors".
  uvw->uvws() = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                 {{0, 0, 0}, {0.5, 0, 0}, {0.5, 0.5, 0}, {0.5, 0.5, 0}}};
  BaseTag* normals = box->makeTag(kTagNormal);
  // One normal per point, all eight the same.
  normals->normals().assign(8, Vector{0.0, 0.0, 1.0});
  box->makeTag(kTagPhong)->getDataInstance().setReal(1, 0.5235987755982988);
  BaseTag* texture = box->makeTag(kTagTexture);
  texture->setName("Wood");
  texture->getDataInstance().setFilename(1, Filename("tex/wood.png"));
  // The link points back at the tag's own object; after loading it must resolve to the loaded Box.
  texture->getDataInstance().setValue(2, linkValue(box));  // a link to the tag's own object
  BaseTag* marker = box->makeTag(kMarkerTag);
  // 42 replaces the 7 written by MarkerTag::init. "kept" is checked again when the plug-in is
  // missing at load.
  marker->getDataInstance().setInt32(1, 42);
  marker->getDataInstance().setString(2, "kept");

  // Wood holds the filter shader with the bitmap as its child. Shaders are numbered over the whole
  // file, depth first: filter 0, bitmap 1, then Meadow's bitmap 2, so three in all.
  BaseMaterial* wood = BaseMaterial::alloc(kMaterialStandard);
  wood->setName("Wood");
  BaseShader* filter = BaseShader::alloc(kShaderFilter);
  BaseShader* bitmap = BaseShader::alloc(kShaderBitmap);
  wood->insertShader(filter);
  filter->insertShader(bitmap);
  bitmap->getDataInstance().setFilename(kBitmapShaderFile, Filename("tex/wood.png"));
  // The filter links its own child; in the file this becomes {"shader": 1}.
  filter->getDataInstance().setValue(kFilterShaderLink, linkValue(bitmap));
  wood->getDataInstance().setValue(kMaterialShaderLink, linkValue(filter));
  wood->getDataInstance().setValue(kLinkParam, linkValue(box));
  Container bump;  // set before the colour channel: the file lists channels by id
  bump.setReal(kChannelDataBrightness, 0.5);
  bump.setValue(kChannelDataTexture, linkValue(bitmap));
  wood->getChannel(kChannelBump)->setData(bump);
  Container color;
  color.setVector(kChannelDataColor, {0.8, 0.6, 0.4});
  color.setValue(kChannelDataTexture, linkValue(filter));
  wood->getChannel(kChannelColor)->setData(color);
  // With no predecessor Wood goes first, and Meadow is inserted after Wood, so Wood is material 0
  // and Meadow material 1.
  doc->insertMaterial(wood);
  BaseMaterial* meadow = BaseMaterial::alloc(kMaterialStandard);
  meadow->setName("Meadow");
  BaseShader* grassBitmap = BaseShader::alloc(kShaderBitmap);
  meadow->insertShader(grassBitmap);
  meadow->getDataInstance().setValue(kMaterialShaderLink, linkValue(grassBitmap));
  doc->insertMaterial(meadow, wood);
  // The texture tag links Wood and carries a projection; the projection is written even in a dump
  // without geometry.
  texture->getDataInstance().setValue(kTextureTagMaterial, linkValue(wood));
  texture->setProjectionScale({2.0, 2.0, 1.0});
  texture->setProjectionRotation({0.0, 0.5, 0.0});
  // Created last, so the grass tag is tag 7; its material link appears in the file under "2000".
  box->makeTag(kTagGrass)->getDataInstance().setValue(kGrassTagMaterial, linkValue(meadow));

  // Lamp links back to Box, which comes earlier, while Group links forward to Lamp; the round-trip
  // test checks that both resolve to loaded objects.
  lamp->setRelRot({0.0, -1.5707963267948966, 0.0});
  lamp->setRenderMode(kModeOff);
  lamp->setLayerObject(lights);
  lamp->getDataInstance().setValue(kLinkParam, linkValue(box));
  // Only the focal length is set. The aperture is left to the camera's own value, which the
  // round-trip test expects as 36 after loading.
  camera->getDataInstance().setReal(kCameraFocus, 18.0);
  camera->makeTag(kTagTarget)->getDataInstance().setValue(kTargetTagLink, linkValue(aim));
  // The active view looks through Camera in mode 2; the file writes this as camera link 4 with
  // params {"1018": 2}.
  doc->getActiveBaseDraw()->setSceneCamera(camera);
  doc->getActiveBaseDraw()->getDataInstance().setInt32(kViewMode, 2);
  // Box copy has no children and a link to Box, which is written as 1.
  copy->setRelScale({2.0, 2.0, 2.0});
  copy->getDataInstance().setValue(kLinkParam, linkValue(box));
  return doc;
}

// Each test gets a fresh sample document and its own temp directory. TearDown frees the document,
// removes the directory and resets plug-ins, documents and app state, so registrations and
// allocation counts don't carry over to the next test.
class DocumentFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registerMarker());
    // The process id in the directory name keeps concurrent runs of the test binary from sharing
    // files.
    dir_ = fs::temp_directory_path() / ("talvo_document_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    doc_ = makeSampleDocument();
  }
  void TearDown() override {
    BaseDocument::free(doc_);
    fs::remove_all(dir_);
    app::resetPlugins();
    app::resetDocuments();
    app::reset();
  }
  // Full path of a file inside this test's directory.
  std::string file(const char* name) const { return (dir_ / name).string(); }
  // Saves and loads the sample document.
  BaseDocument* reload() {
    const std::string path = file("sample.doc");
    EXPECT_TRUE(saveDocument(*doc_, path));
    String error;
    BaseDocument* loaded = loadDocument(path, &error);
    EXPECT_NE(loaded, nullptr) << error;
    return loaded;
  }

  // Per-test scratch directory, removed with all its contents in TearDown.
  fs::path dir_;
  // The sample document, owned by the fixture and freed in TearDown.
  BaseDocument* doc_ = nullptr;
};

// One fault made in a good document's JSON, and the reason loading it must give.
struct DamageCase {
  // Label printed with each failure, so a broken case can be named.
  const char* what;
  // Edits a copy of the good JSON in place to make the damage.
  std::function<void(Json&)> mutate;
  // Text that must appear somewhere in the load error; a substring, not the whole message.
  const char* error;
};

// Every damaged copy of `good` fails to load with its reason and leaves nothing behind.
void expectDamageFails(const Json& good, std::span<const DamageCase> cases) {
  // Every failed load must bring the allocation count back to this baseline, so whatever a load
  // built before finding the fault must be freed.
  const int64_t live = app::liveAllocations();
  for (const DamageCase& c : cases) {
    // Each case starts from a fresh copy, so faults never stack.
    Json json = good;
    c.mutate(json);
    String error;
    BaseDocument* loaded = documentFromJson(json, &error);
    EXPECT_EQ(loaded, nullptr) << c.what;
    EXPECT_NE(error.find(c.error), String::npos) << c.what << ": " << error;
    EXPECT_EQ(app::liveAllocations(), live) << c.what;
    // Frees a document that loaded against expectation, so it cannot distort the allocation counts
    // of later cases.
    BaseDocument::free(loaded);
  }
}

TEST_F(DocumentFile, SavedDocumentLoadsUnchanged) {
  BaseDocument* loaded = reload();
  ASSERT_NE(loaded, nullptr);
  // true asks for geometry in the dump, so this compares everything the file holds, points and
  // polygons included.
  EXPECT_EQ(documentToJson(*loaded, true), documentToJson(*doc_, true));
  EXPECT_TRUE(documentsEqual(*loaded, *doc_));

  // Links and layer references name the loaded objects and layers.
  BaseObject* box = byName(loaded, "Box");
  BaseObject* lamp = byName(loaded, "Lamp");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(lamp, nullptr);
  // linkedObject resolves a link value within the given document; the results are compared with
  // the loaded objects, so a link left pointing at the source document would fail here.
  EXPECT_EQ(linkedObject(*lamp->getData().getValue(kLinkParam), loaded), box);
  EXPECT_EQ(linkedObject(*byName(loaded, "Group")->getData().getValue(kLinkParam), loaded), lamp);
  EXPECT_EQ(linkedObject(*byName(loaded, "Box copy")->getData().getValue(kLinkParam), loaded), box);
  EXPECT_EQ(linkedObject(*box->getTag(kTagTexture)->getData().getValue(2), loaded), box);
  BaseObject* camera = byName(loaded, "Camera");
  const BaseTag* target = camera->getTag(kTagTarget);
  EXPECT_EQ(linkedObject(*target->getData().getValue(kTargetTagLink), loaded), byName(loaded, "Aim"));
  EXPECT_EQ(linkedObject(*loaded->getSettings().getValue(100), loaded), camera);
  EXPECT_EQ(camera->getData().getValue(kCameraFocus)->getReal(), 18.0);
  // Never set in the sample, so the loaded camera has the value a new camera gets.
  EXPECT_EQ(camera->getData().getValue(kCameraAperture)->getReal(), 36.0);  // a new camera's
  // The projection parameter exists on the loaded camera and still reads as an integer.
  EXPECT_EQ(camera->getData().getValue(kCameraProjection)->type(), kValueInteger);
  // The view looks through the loaded camera, in the saved mode.
  EXPECT_EQ(loaded->getActiveBaseDraw()->getSceneCamera(loaded), camera);
  EXPECT_EQ(loaded->getActiveBaseDraw()->getData().getValue(kViewMode)->getInt32(), 2);
  ASSERT_NE(box->getLayerObject(), nullptr);
  EXPECT_EQ(box->getLayerObject()->getName(), "Inner");
  // Inner's parent is the first layer, Walls, and the layer can be found again by its id.
  EXPECT_EQ(box->getLayerObject()->getUp(), loaded->layers()[0]);
  EXPECT_EQ(loaded->findLayer(box->getLayerObject()->getId()), box->getLayerObject());

  // The gradient keeps its data and its knots in order.
  const Gradient* gradient = getGradient(*lamp->getData().getValue(100025));
  ASSERT_NE(gradient, nullptr);
  // The gradient's own container comes back as well as its knots.
  EXPECT_EQ(gradient->getData().getInt32(kGradientInterpolation), 2);
  ASSERT_EQ(gradient->knots().size(), 2u);
  EXPECT_EQ(gradient->knots()[0], (GradientKnot{{1.0, 0.5, 0.25}, 0.75, 0.0, 0.5, 0}));
  EXPECT_EQ(gradient->knots()[1], (GradientKnot{{0.0, 0.0, 0.0}, 1.0, 1.0, 0.25, 3}));

  // Integers and reals stay apart; the plug-in tag is made by its plug-in.
  const Container& g = byName(loaded, "Group")->getData();
  // 1000 was set as an integer and 1001 as the real 1.0; the file must keep the two kinds apart.
  EXPECT_EQ(g.getValue(1000)->type(), kValueInteger);
  EXPECT_EQ(g.getValue(1001)->type(), kValueReal);
  const BaseTag* marker = box->getTag(kMarkerTag);
  ASSERT_NE(marker, nullptr);
  // A node data object means the registered plug-in built the tag; compare
  // PluginTagsSurviveWithoutTheirPlugin, where it is null.
  EXPECT_NE(marker->getNodeData(), nullptr);
  EXPECT_EQ(marker->getData().getInt32(1), 42);  // the saved value, not the plug-in's default
  EXPECT_EQ(marker->getName(), "Marker");

  // Material and shader links name the loaded materials and shaders.
  ASSERT_EQ(loaded->materials().size(), 2u);
  BaseMaterial* wood = loaded->searchMaterial("Wood");
  BaseMaterial* meadow = loaded->searchMaterial("Meadow");
  ASSERT_NE(wood, nullptr);
  ASSERT_NE(meadow, nullptr);
  ASSERT_EQ(wood->shaders().size(), 1u);
  BaseShader* filter = wood->shaders()[0];
  ASSERT_EQ(filter->children().size(), 1u);
  BaseShader* bitmap = filter->children()[0];
  EXPECT_EQ(filter->getType(), kShaderFilter);
  EXPECT_EQ(bitmap->getType(), kShaderBitmap);
  // Shader links resolve within a material, so linkedShader takes the material rather than the
  // document.
  EXPECT_EQ(linkedShader(*wood->getData().getValue(kMaterialShaderLink), wood), filter);
  EXPECT_EQ(linkedShader(*filter->getData().getValue(kFilterShaderLink), wood), bitmap);
  EXPECT_EQ(linkedShader(*wood->getChannel(kChannelBump)->getData().getValue(kChannelDataTexture), wood),
            bitmap);
  EXPECT_EQ(linkedObject(*wood->getData().getValue(kLinkParam), loaded), box);
  const BaseTag* texture = box->getTag(kTagTexture);
  // Material links resolve against the document's material list.
  EXPECT_EQ(linkedMaterial(*texture->getData().getValue(kTextureTagMaterial), loaded), wood);
  EXPECT_EQ(texture->getProjectionScale(), (Vector{2.0, 2.0, 1.0}));
  EXPECT_EQ(texture->getProjectionRotation(), (Vector{0.0, 0.5, 0.0}));
  const BaseTag* grass = box->getTag(kTagGrass);
  ASSERT_NE(grass, nullptr);
  EXPECT_NE(grass->getNodeData(), nullptr);
  EXPECT_EQ(linkedMaterial(*grass->getData().getValue(kGrassTagMaterial), loaded), meadow);
  // Meadow's link resolves to its own shader, although the file numbers that shader 2 over the
  // whole document.
  EXPECT_EQ(linkedShader(*meadow->getData().getValue(kMaterialShaderLink), meadow), meadow->shaders()[0]);
  BaseDocument::free(loaded);
}

// A damaged scene file can bring non-finite numbers into a document; saving must not
// lose the document.
TEST_F(DocumentFile, NonFiniteNumbersSurviveSaveAndLoad) {
  // JSON has no literal for NaN or infinity, so the file must encode them some other way for these
  // values to come back.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  BaseObject* box = byName(doc_, "Box");
  box->getDataInstance().setReal(5000, inf);
  box->getDataInstance().setVector(5001, {nan, -inf, 1.0});
  // Non-finite values go into geometry as well as into parameters.
  toPolygonObject(box)->getPointW()[0] = {nan, 0.0, -inf};
  BaseDocument* loaded = reload();
  ASSERT_NE(loaded, nullptr);
  const BaseObject* back = byName(loaded, "Box");
  EXPECT_EQ(back->getData().getReal(5000), inf);
  // NaN never compares equal, even to itself, so it is checked with isnan.
  EXPECT_TRUE(std::isnan(back->getData().getVector(5001).x));
  EXPECT_EQ(back->getData().getVector(5001).y, -inf);
  // toPolygonObject takes a non-const pointer; the cast is only used to read.
  EXPECT_TRUE(std::isnan(toPolygonObject(const_cast<BaseObject*>(back))->getPointR()[0].x));
  EXPECT_EQ(toPolygonObject(const_cast<BaseObject*>(back))->getPointR()[0].z, -inf);
  BaseDocument::free(loaded);
}

TEST_F(DocumentFile, FileTextKeepsValueKindsApart) {
  const std::string path = file("kinds.doc");
  ASSERT_TRUE(saveDocument(*doc_, path));
  std::ifstream in(path);
  // The raw text is searched as well as parsed, so these checks pin down the exact formatting.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An integer is written without a decimal point, a real as 1.0, and a filename as an object, so
  // a reader can tell the kinds apart. The trailing commas show more members follow.
  EXPECT_NE(text.find("\"1000\": 1,"), std::string::npos);
  EXPECT_NE(text.find("\"1001\": 1.0,"), std::string::npos);
  EXPECT_NE(text.find("\"1004\": {\"filename\": \"tex/wood.png\"},"), std::string::npos);
  EXPECT_NE(text.find("\"position\": [10.0, 0.0, -3.25]"), std::string::npos);
  const Json j = Json::parse(text);
  EXPECT_EQ(j["objects"][0]["params"]["1006"], (Json{{"link", 2}}));  // Lamp, third depth first
  EXPECT_EQ(j["objects"][0]["params"]["1007"], (Json{{"link", nullptr}}));
  // Group is on Walls, layer 0; Box is on Inner, layer 1.
  EXPECT_EQ(j["objects"][0]["layer"], 0);
  EXPECT_EQ(j["objects"][0]["children"][0]["layer"], 1);  // Inner, under Walls
  EXPECT_EQ(j["settings"]["2117"], (Json{{"custom", kCustomUnitScale}, {"scale", 0.01}, {"unit", 2}}));
  // The texture tag's material link names Wood by its index in the file.
  EXPECT_NE(text.find("\"1010\": {\"link\": {\"material\": 0}}"), std::string::npos);
}

// Materials come between the layers and the objects; material and shader links name
// their targets by their places in the file.
TEST_F(DocumentFile, MaterialsAreWrittenInDocumentOrder) {
  // Outside is never inserted into the document, so the link from setting 101 has nothing in the
  // file to name and must be written as a null link.
  BaseMaterial* outside = BaseMaterial::alloc(kMaterialStandard);
  doc_->getSettingsInstance().setValue(101, linkValue(outside));  // not in the document
  const Json j = documentToJson(*doc_, false);
  // The dump holds only indices, so the material can be freed before the checks below.
  BaseMaterial::free(outside);
  // Lists an object's keys in stored order. The expected lists are not alphabetical, so these
  // checks rely on the Json type keeping insertion order.
  auto keys = [](const Json& object) {
    std::vector<std::string> out;
    for (const auto& [key, value] : object.items()) out.push_back(key);
    return out;
  };
  EXPECT_EQ(keys(j), (std::vector<std::string>{"format", "version", "name", "path", "settings", "layers",
                                               "materials", "objects", "view"}));
  ASSERT_EQ(j["materials"].size(), 2u);
  const Json& wood = j["materials"][0];
  EXPECT_EQ(keys(wood), (std::vector<std::string>{"type", "name", "params", "channels", "shaders"}));
  EXPECT_EQ(wood["type"], kMaterialStandard);
  EXPECT_EQ(wood["name"], "Wood");
  EXPECT_EQ(keys(wood["channels"]), (std::vector<std::string>{"0", "6"}));  // id order, empty ones left out
  // Colour channel 0 links shader 0, the filter; bump channel 6 links shader 1, the bitmap.
  EXPECT_EQ(wood["channels"]["0"]["1002"], (Json{{"link", {{"shader", 0}}}}));
  EXPECT_EQ(wood["channels"]["6"]["1002"], (Json{{"link", {{"shader", 1}}}}));
  EXPECT_EQ(wood["params"]["8006"], (Json{{"link", {{"shader", 0}}}}));
  EXPECT_EQ(wood["params"]["1006"], (Json{{"link", 1}}));  // Box
  const Json& filter = wood["shaders"][0];
  EXPECT_EQ(keys(filter), (std::vector<std::string>{"type", "name", "params", "children"}));
  EXPECT_EQ(filter["type"], kShaderFilter);
  EXPECT_EQ(filter["params"]["1001"], (Json{{"link", {{"shader", 1}}}}));
  EXPECT_EQ(filter["children"][0]["type"], kShaderBitmap);
  // A leaf shader still gets an empty children array; the field is not left out.
  EXPECT_EQ(filter["children"][0]["children"], Json::array());
  // Shaders are counted over the whole file, material after material.
  const Json& meadow = j["materials"][1];
  // Meadow's only shader is number 2 because counting continues after Wood's two shaders.
  EXPECT_EQ(meadow["params"]["8006"], (Json{{"link", {{"shader", 2}}}}));
  // Meadow has no channel data, so every channel is left out and an empty object remains.
  EXPECT_EQ(meadow["channels"], Json::object());
  EXPECT_EQ(meadow["shaders"].size(), 1u);
  EXPECT_EQ(j["settings"]["101"], (Json{{"link", nullptr}}));
  EXPECT_EQ(j["view"], (Json{{"camera", {{"link", 4}}}, {"params", {{"1018", 2}}}}));  // Camera

  // The projection is no geometry: a dump without geometry has it too.
  const Json& tags = j["objects"][0]["children"][0]["tags"];
  const Json& texture = tags[5];
  ASSERT_EQ(texture["type"], kTagTexture);
  EXPECT_EQ(texture["params"]["1010"], (Json{{"link", {{"material", 0}}}}));
  EXPECT_EQ(texture["projectionScale"], Json::parse("[2.0, 2.0, 1.0]"));
  EXPECT_EQ(texture["projectionRotation"], Json::parse("[0.0, 0.5, 0.0]"));
  EXPECT_FALSE(tags[4].contains("projectionScale"));  // the phong tag
  ASSERT_EQ(tags[7]["type"], kTagGrass);
  EXPECT_EQ(tags[7]["params"]["2000"], (Json{{"link", {{"material", 1}}}}));
}

// The host's material merge: a document with the file's materials only, the file checked
// all the same.
TEST_F(DocumentFile, LoadingMaterialsOnlyLeavesTheObjectsOut) {
  const std::string path = file("materials.doc");
  ASSERT_TRUE(saveDocument(*doc_, path));
  String error;
  BaseDocument* loaded = loadDocument(path, &error, kSceneLoadMaterials);
  ASSERT_NE(loaded, nullptr) << error;
  EXPECT_EQ(loaded->getFirstObject(), nullptr);
  EXPECT_TRUE(loaded->layers().empty());
  ASSERT_EQ(loaded->materials().size(), 2u);
  // Wood's JSON before and after are compared field by field, because its Box link does not
  // survive a materials-only load.
  const Json wood0 = documentToJson(*doc_, true)["materials"][0];
  const Json wood1 = documentToJson(*loaded, true)["materials"][0];
  EXPECT_EQ(wood1["channels"], wood0["channels"]);
  EXPECT_EQ(wood1["shaders"], wood0["shaders"]);
  EXPECT_EQ(wood1["params"]["1006"], (Json{{"link", nullptr}}));  // Box stayed in the file
  BaseMaterial* wood = loaded->getFirstMaterial();
  EXPECT_EQ(linkedShader(*wood->getData().getValue(kMaterialShaderLink), wood), wood->shaders()[0]);
  BaseDocument::free(loaded);

  // The opposite load: all eight objects and none of the materials.
  loaded = loadDocument(path, &error, kSceneLoadObjects);
  ASSERT_NE(loaded, nullptr) << error;
  EXPECT_TRUE(loaded->materials().empty());
  EXPECT_EQ(loaded->allObjects().size(), 8u);
  BaseDocument::free(loaded);

  Json damaged = documentToJson(*doc_, true);
  // A fault in the objects must still fail a materials-only load, since the whole file is checked.
  damaged["objects"][1]["type"] = 9999;
  // The temporary stream truncates the file, writes the dump and closes at the end of the
  // statement, before the load reads it.
  std::ofstream(path, std::ios::trunc) << damaged.dump();
  EXPECT_EQ(loadDocument(path, &error, kSceneLoadMaterials), nullptr);
  EXPECT_NE(error.find("objects[1].type: unknown object type 9999"), String::npos) << error;
}

// Files written before materials and views were saved have no "materials" and no "view"
// field: they load with no materials and a new view.
TEST_F(DocumentFile, FilesWithoutMaterialsLoadWithNone) {
  Json json = documentToJson(*doc_, true);
  json.erase("materials");
  json.erase("view");
  Json& tags = json["objects"][0]["children"][0]["tags"];
  // With the materials gone, the texture and grass tag links must be nulled as well; otherwise
  // they would name materials past the end of the now empty list, and the load would fail.
  tags[5]["params"]["1010"] = {{"link", nullptr}};
  tags[7]["params"]["2000"] = {{"link", nullptr}};
  String error;
  BaseDocument* loaded = documentFromJson(json, &error);
  ASSERT_NE(loaded, nullptr) << error;
  EXPECT_TRUE(loaded->materials().empty());
  EXPECT_EQ(loaded->allObjects().size(), 8u);
  EXPECT_EQ(loaded->getActiveBaseDraw()->getSceneCamera(loaded), nullptr);
  // The view's parameters equal those of a newly constructed view.
  EXPECT_EQ(loaded->getActiveBaseDraw()->getData(), BaseDraw().getData());
  BaseDocument::free(loaded);
}

// A plug-in tag whose plug-in is missing is kept with its type, name and parameters.
TEST_F(DocumentFile, PluginTagsSurviveWithoutTheirPlugin) {
  const std::string path = file("plugin.doc");
  ASSERT_TRUE(saveDocument(*doc_, path));
  // Plug-ins are reset after saving, so the marker's plug-in is not registered while loading.
  app::resetPlugins();
  String error;
  BaseDocument* loaded = loadDocument(path, &error);
  ASSERT_NE(loaded, nullptr) << error;
  const BaseTag* marker = byName(loaded, "Box")->getTag(kMarkerTag);
  ASSERT_NE(marker, nullptr);
  // No plug-in built the tag, but its type, name and parameters are still kept, so the loaded
  // document compares equal.
  EXPECT_EQ(marker->getNodeData(), nullptr);
  EXPECT_EQ(marker->getName(), "Marker");
  EXPECT_EQ(marker->getData().getString(2), "kept");
  EXPECT_TRUE(documentsEqual(*loaded, *doc_));
  BaseDocument::free(loaded);
}

// Every allocation of a load may fail: the load then gives nothing and leaks nothing.
TEST_F(DocumentFile, LoadFailsCleanlyWhenMemoryRunsOut) {
  const Json json = documentToJson(*doc_, true);
  const int64_t live = app::liveAllocations();
  BaseDocument* loaded = nullptr;
  // Injects a failure at allocation n, for n = 1, 2, and so on, until n passes the number of
  // allocations a load needs and the load succeeds. ++n also runs after that success, so n ends
  // one past the allocation count: a load of 30 allocations leaves n at 32. The 1000 cap bounds
  // the loop.
  int64_t n = 1;
  for (; n < 1000 && !loaded; ++n) {
    app::failAllocationAt(n);
    String error;
    loaded = documentFromJson(json, &error);
    if (!loaded) {
      EXPECT_NE(error.find("out of memory"), String::npos) << n << ": " << error;
      // Each failed attempt must leave the allocation count where it started.
      EXPECT_EQ(app::liveAllocations(), live) << n;
    }
  }
  // Injection is turned off before the ASSERT below can return early, so TearDown and the checks
  // run without injected failures.
  app::failAllocationAt(0);
  ASSERT_NE(loaded, nullptr);
  EXPECT_GT(n, 20);  // every object, tag and layer was one of them
  EXPECT_TRUE(documentsEqual(*loaded, *doc_));
  BaseDocument::free(loaded);
}

TEST_F(DocumentFile, DamagedDocumentsFailWithTheirReason) {
  const Json good = documentToJson(*doc_, true);
  {
    // A control load of the unchanged JSON shows that each failure below comes from its own fault.
    BaseDocument* control = documentFromJson(good);
    ASSERT_NE(control, nullptr);
    BaseDocument::free(control);
  }
  // Box is the first child of Group; Group is objects[0]. Note that objects[] lists only the three
  // top-level objects, Group, Rig and Box copy.
  auto boxOf = [](Json& j) -> Json& { return j["objects"][0]["children"][0]; };
  const DamageCase cases[] = {
      {"foreign JSON",
       [](Json& j) {
         // Valid JSON with none of a document's fields.
         j = Json{{"1000", {{"1", 5}}}};
       },
       "not a document file"},
      {"newer version", [](Json& j) { j["version"] = 2; }, "version: unsupported version 2"},
      {"objects not an array", [](Json& j) { j["objects"] = 5; }, "objects: not an array"},
      {"unknown object type", [](Json& j) { j["objects"][1]["type"] = 9999; },
       "objects[1].type: unknown object type 9999"},
      {"name of the wrong type", [&](Json& j) { boxOf(j)["name"] = 5; },
       "objects[0].children[0].name: not a string"},
      {"short vector",
       [](Json& j) {
         j["objects"][0]["position"] = {1.0, 2.0};
       },
       "objects[0].position: not a vector"},
      {"missing field", [](Json& j) { j["objects"][2].erase("tags"); }, "objects[2]: no field \"tags\""},
      {"link past the objects",
       [](Json& j) {
         // Link numbers run 0..7, so 8 is one past the last object.
         j["objects"][0]["params"]["1006"] = {{"link", 8}};
       },
       "objects[0].params.1006: link to object 8, but the file has 8 objects"},
      {"negative link",
       [](Json& j) {
         // The message names the bad index alone; the test only checks its start.
         j["settings"]["100"] = {{"link", -1}};
       },
       "settings.100: link to object -1"},
      {"link of the wrong type",
       [](Json& j) {
         j["objects"][0]["params"]["1006"] = {{"link", "Lamp"}};
       },
       "link to object \"Lamp\""},
      {"layer past the layers", [](Json& j) { j["objects"][0]["layer"] = 3; },
       "objects[0].layer: layer 3, but the file has 3 layers"},
      {"corner past the points",
       [&](Json& j) {
         // tags[1] is the polygon tag; corner 8 is one past the eight points.
         boxOf(j)["tags"][1]["polygons"][1] = {4, 5, 8, 8};
       },
       "objects[0].children[0].tags[1].polygons[1]: polygon 1 refers to point 8 of 8"},
      {"negative corner", [&](Json& j) { boxOf(j)["tags"][1]["polygons"][0][0] = -1; },
       "polygon 0 refers to point -1 of 8"},
      {"uvw entry with three corners", [&](Json& j) { boxOf(j)["tags"][2]["uvws"][0].erase(3); },
       "tags[2].uvws[0]: not four vectors"},
      {"point tag missing", [&](Json& j) { boxOf(j)["tags"].erase(0); },
       "polygon object without a point tag"},
      {"dump without geometry", [&](Json& j) { j = documentToJson(*doc_, false); },
       "objects[0].children[0].pointCount: 8, but the point tag holds 0 points"},
      {"file name of the wrong type",
       [](Json& j) {
         j["objects"][0]["params"]["1004"] = {{"filename", 5}};
       },
       "objects[0].params.1004: not a value"},
      {"custom data field of the wrong type", [](Json& j) { j["settings"]["2117"]["scale"] = "big"; },
       "settings.2117: not a value"},
      {"unknown custom data",
       [](Json& j) {
         j["objects"][0]["params"]["1005"] = {{"custom", 42}};
       },
       "objects[0].params.1005: not a value"},
      {"gradient knot without its bias",
       [](Json& j) { j["objects"][0]["children"][1]["params"]["100025"]["knots"][1].erase("bias"); },
       "objects[0].children[1].params.100025: not a value"},
      {"gradient knot index past 32 bits",
       [](Json& j) { j["objects"][0]["children"][1]["params"]["100025"]["knots"][0]["index"] = 4294967296; },
       "objects[0].children[1].params.100025: not a value"},
      {"integer past 32 bits", [](Json& j) { j["objects"][0]["params"]["1000"] = 4294967296; },
       "objects[0].params.1000: integer out of range"},
      {"parameter id not a number", [](Json& j) { j["objects"][0]["params"]["x"] = 1; },
       "objects[0].params.x: not a parameter id"},
      {"tag not an object", [](Json& j) { j["objects"][2]["tags"] = {5}; }, "objects[2].tags[0]: not a tag"},
      {"view not an object", [](Json& j) { j["view"] = 5; }, "view: not a view"},
      {"view without its camera", [](Json& j) { j["view"].erase("camera"); }, "view: no field \"camera\""},
      {"view camera not a link", [](Json& j) { j["view"]["camera"] = 5; }, "view.camera: not a link: 5"},
      {"view camera past the objects", [](Json& j) { j["view"]["camera"] = {{"link", 8}}; },
       "view.camera: link to object 8, but the file has 8 objects"},
      {"view looking through a null", [](Json& j) { j["view"]["camera"] = {{"link", 0}}; },
       "view.camera: the link names no camera"},
      {"view looking through a material", [](Json& j) { j["view"]["camera"] = {{"link", {{"material", 0}}}}; },
       "view.camera: the link names no camera"},
      {"view params not a container", [](Json& j) { j["view"]["params"] = Json::array(); },
       "view.params: not a container"},
      {"hierarchy too deep",
       [](Json& j) {
         // Wraps copies of Box copy around each other 1100 times, which nests 1101 levels, past
         // the limit of 1000.
         Json chain = j["objects"][2];
         for (int i = 0; i < 1100; ++i) {
           Json parent = j["objects"][2];
           parent["children"] = Json::array({std::move(chain)});
           chain = std::move(parent);
         }
         j["objects"][2] = std::move(chain);
       },
       "nested deeper than 1000"},
  };
  expectDamageFails(good, cases);
}

TEST_F(DocumentFile, DamagedMaterialsFailWithTheirReason) {
  const Json good = documentToJson(*doc_, true);
  auto woodOf = [](Json& j) -> Json& { return j["materials"][0]; };
  auto textureOf = [](Json& j) -> Json& { return j["objects"][0]["children"][0]["tags"][5]; };
  // Each case damages one material, shader, channel or link of the good JSON and names the error
  // the load must give.
  const DamageCase cases[] = {
      {"materials not an array", [](Json& j) { j["materials"] = Json::object(); }, "materials: not an array"},
      {"material not an object", [](Json& j) { j["materials"][1] = 5; }, "materials[1]: not a material"},
      {"unknown material type", [&](Json& j) { woodOf(j)["type"] = 5702; },
       "materials[0].type: unknown material type 5702"},
      {"missing shaders", [](Json& j) { j["materials"][1].erase("shaders"); },
       "materials[1]: no field \"shaders\""},
      {"unknown shader type", [&](Json& j) { woodOf(j)["shaders"][0]["children"][0]["type"] = 5832; },
       "materials[0].shaders[0].children[0].type: unknown shader type 5832"},
      {"shader name of the wrong type", [&](Json& j) { woodOf(j)["shaders"][0]["name"] = 1; },
       "materials[0].shaders[0].name: not a string"},
      {"shader params not a container", [&](Json& j) { woodOf(j)["shaders"][0]["params"] = Json::array(); },
       "materials[0].shaders[0].params: not a container"},
      {"channels not an object", [&](Json& j) { woodOf(j)["channels"] = Json::array(); },
       "materials[0].channels: not an object of channels"},
      {"channel the material lacks", [&](Json& j) { woodOf(j)["channels"]["8"] = Json::object(); },
       "materials[0].channels.8: no channel of the material"},
      {"channel id not a number", [&](Json& j) { woodOf(j)["channels"]["color"] = Json::object(); },
       "materials[0].channels.color: no channel of the material"},
      {"channel data not a container", [&](Json& j) { woodOf(j)["channels"]["0"] = 1; },
       "materials[0].channels.0: not a container"},
      {"material link past the materials",
       [&](Json& j) {
         // Material links run 0..1, so 2 is one past the last.
         textureOf(j)["params"]["1010"] = {{"link", {{"material", 2}}}};
       },
       "objects[0].children[0].tags[5].params.1010: link to material 2, but the file has 2 materials"},
      {"shader link past the shaders",
       [&](Json& j) {
         // Shader links count all three shaders in the file, so 3 is past the end.
         woodOf(j)["params"]["8006"] = {{"link", {{"shader", 3}}}};
       },
       "materials[0].params.8006: link to shader 3, but the file has 3 shaders"},
      {"shader link of the wrong type",
       [&](Json& j) {
         woodOf(j)["params"]["8006"] = {{"link", {{"shader", "Filter"}}}};
       },
       "link to shader \"Filter\""},
      {"link of an unknown kind",
       [](Json& j) {
         // A link object must name an object, material or shader; a layer reference is none of
         // these.
         j["settings"]["100"] = {{"link", {{"layer", 0}}}};
       },
       "settings.100: link to {\"layer\":0}: no object, material or shader reference"},
      {"texture tag without its projection", [&](Json& j) { textureOf(j).erase("projectionScale"); },
       "objects[0].children[0].tags[5]: no field \"projectionScale\""},
      {"projection rotation of the wrong type",
       [&](Json& j) { textureOf(j)["projectionRotation"] = "level"; },
       "tags[5].projectionRotation: not a vector of three numbers"},
      {"shaders nested too deep",
       [&](Json& j) {
         // Nests copies of the bitmap shader 1101 deep under the filter, past the limit of 1000.
         Json chain = woodOf(j)["shaders"][0]["children"][0];
         for (int i = 0; i < 1100; ++i) {
           Json parent = woodOf(j)["shaders"][0]["children"][0];
           parent["children"] = Json::array({std::move(chain)});
           chain = std::move(parent);
         }
         woodOf(j)["shaders"][0]["children"][0] = std::move(chain);
       },
       "shaders nested deeper than 1000"},
  };
  expectDamageFails(good, cases);
}

TEST_F(DocumentFile, UnreadableFilesFailWithTheirReason) {
  const std::string good = file("good.doc");
  ASSERT_TRUE(saveDocument(*doc_, good));
  // Read in binary mode so that the truncated copy below cuts at an exact byte count.
  std::ifstream in(good, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(file(name), std::ios::binary) << bytes;
    return file(name);
  };
  const std::pair<std::string, const char*> cases[] = {
      {file("none.doc"), "cannot open"},
      {write("empty.doc", ""), "malformed JSON at byte 1"},
      {write("half.doc", text.substr(0, text.size() / 2)), "malformed JSON"},
      {write("binary.doc", std::string("\x89PNG\r\n\x1a\n\0\0", 10)), "malformed JSON at byte 1"},
      {write("array.doc", "[1, 2, 3]"), "not a document file"},
      // Refused before parsing, so that neither the parser nor an error text recurses 50,000 deep.
      {write("deep.doc", std::string(50000, '[') + std::string(50000, ']')),
       "nested deeper than 1000 levels at byte 1000"},
  };
  for (const auto& [path, expected] : cases) {
    String error;
    // Every unreadable file must give no document and an error containing its expected text.
    BaseDocument* loaded = loadDocument(path, &error);
    EXPECT_EQ(loaded, nullptr) << path;
    EXPECT_NE(error.find(expected), String::npos) << path << ": " << error;
    BaseDocument::free(loaded);
  }
}

// Brackets inside names are text, not nesting.
TEST_F(DocumentFile, BracketsInNamesDoNotCountAsNesting) {
  // 3000 opening brackets, an escaped quote (a backslash and a double quote) and 3000 braces
  // inside one name. The depth scan must treat string contents as text and follow the escapes, or
  // the name alone would pass the nesting limit.
  byName(doc_, "Box")->setName(std::string(3000, '[') + "\\\"" + std::string(3000, '{'));
  BaseDocument* loaded = reload();
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(documentsEqual(*loaded, *doc_));
  BaseDocument::free(loaded);
}

// What an import does inside one undo group, taken back by one doUndo.
TEST_F(DocumentFile, UndoTakesAnImportBack) {
  // The full dump before the import; one doUndo must restore exactly this.
  const Json before = documentToJson(*doc_, true);
  BaseDocument* doc = doc_;
  BaseObject* group = byName(doc, "Group");
  BaseObject* box = byName(doc, "Box");
  BaseObject* lamp = byName(doc, "Lamp");
  BaseObject* camera = byName(doc, "Camera");
  BaseObject* copy = byName(doc, "Box copy");
  BaseObject* aim = byName(doc, "Aim");

  ASSERT_TRUE(doc->startUndo());
  // A new root at the top, with an object of its own under it.
  BaseObject* root = BaseObject::alloc(kObjectNull);
  root->setName("Import");
  // With no predecessor the root becomes the first top-level object, moving every object's link
  // number along by one until undo takes it out.
  doc->insertObject(root, nullptr, nullptr);
  // The root is recorded after insertion. The mesh below gets no entry of its own and must go with
  // the root.
  ASSERT_TRUE(doc->addUndo(kUndoNew, root));
  BaseObject* mesh = BaseObject::alloc(kObjectPolygon);
  doc->insertObject(mesh, root, nullptr);
  ASSERT_TRUE(toPolygonObject(mesh)->resizeObject(3, 1));

  // New tags on existing objects; the lamp is changed afterwards too.
  ASSERT_TRUE(doc->addUndo(kUndoNew, box->makeTag(kMarkerTag)));
  ASSERT_TRUE(doc->addUndo(kUndoNew, lamp->makeTag(kTagPhong)));

  // Changes of an existing object and of an existing tag.
  ASSERT_TRUE(doc->addUndo(kUndoChange, lamp));
  lamp->setName("Lamp.1");
  lamp->setRelPos({1.0, 2.0, 3.0});
  // Lamp now links the new root; after undo the link must name Box again.
  lamp->getDataInstance().setValue(kLinkParam, linkValue(root));
  lamp->getDataInstance().setInt32(2000, 5);
  BaseTag* phong = box->getTag(kTagPhong);
  ASSERT_TRUE(doc->addUndo(kUndoChange, phong));
  phong->getDataInstance().setReal(1, 1.0);

  // An existing object moved under the new root: undo must not free it with the root.
  ASSERT_TRUE(doc->addUndo(kUndoChange, copy));
  copy->insertUnderLast(root);

  // An existing object with children deleted.
  ASSERT_TRUE(doc->addUndo(kUndoDelete, aim));
  BaseObject::free(aim);

  // A new layer with a sublayer; objects put into either leave them with the layer.
  LayerObject* layer = LayerObject::alloc();
  layer->setName("Imported");
  layer->insertUnderLast(doc);
  ASSERT_TRUE(doc->addUndo(kUndoNew, layer));
  LayerObject* sublayer = LayerObject::alloc();
  // The sublayer has no undo entry of its own and goes with its parent layer.
  sublayer->insertUnderLast(doc, layer);
  root->setLayerObject(layer);
  mesh->setLayerObject(sublayer);
  camera->setLayerObject(sublayer);
  ASSERT_TRUE(doc->addUndo(kUndoChange, group));
  group->setLayerObject(layer);

  // A new material with a shader, put first and linked from a new texture tag.
  BaseMaterial* material = BaseMaterial::alloc(kMaterialStandard);
  material->insertShader(BaseShader::alloc(kShaderBitmap));
  // Inserted first, ahead of Wood, so the link numbers of the existing materials shift until undo.
  doc->insertMaterial(material);
  ASSERT_TRUE(doc->addUndo(kUndoNew, material));
  BaseTag* texture = camera->makeTag(kTagTexture);
  texture->getDataInstance().setValue(kTextureTagMaterial, linkValue(material));
  ASSERT_TRUE(doc->addUndo(kUndoNew, texture));
  ASSERT_TRUE(doc->endUndo());

  // The import must change the dump, or the equality after undo would prove nothing.
  ASSERT_NE(documentToJson(*doc, true), before);
  ASSERT_TRUE(doc->doUndo());
  EXPECT_EQ(documentToJson(*doc, true), before);
  EXPECT_EQ(camera->getLayerObject(), nullptr);  // not left on the freed sublayer
  EXPECT_EQ(linkedObject(*lamp->getData().getValue(kLinkParam), doc), box);
  // The single group is used up: none remains, and a second doUndo has nothing to take back.
  EXPECT_EQ(doc->undoGroupCount(), 0);
  EXPECT_FALSE(doc->doUndo());
}

}  // namespace
