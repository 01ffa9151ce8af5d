// talvo dump, run as a user runs it on a saved document.
#include <gtest/gtest.h>

#include "../importer/loader_fixture.h"
#include "host/document_file.h"
#include "host/scene.h"
#include "run_talvo.h"
#include "scenegen/scenegen.h"

namespace {

using namespace talvo_test;
using host::Json;

// Root (null, layer Props) > Quad (polygon: 4 points, 1 polygon, a UVW tag, a link to Root)
class Dump : public ::testing::Test {
 protected:
  // Builds the two-object document in memory and saves it, keeping doc_ so each test can compare
  // the dump against it.
  void SetUp() override {
    doc_ = host::BaseDocument::alloc();
    host::LayerObject* layer = host::LayerObject::alloc();
    layer->setName("Props");
    layer->insertUnderLast(doc_);
    host::BaseObject* root = host::BaseObject::alloc(host::kObjectNull);
    root->setName("Root");
    root->setLayerObject(layer);
    doc_->insertObject(root, nullptr, nullptr);
    host::BaseObject* quad = host::BaseObject::alloc(host::kObjectPolygon);
    quad->setName("Quad");
    quad->setRelPos({1.0, 2.0, 3.0});
    // A link from Quad to its own parent, which the dump writes as the object's index, 0 (see the
    // params check below).
    quad->getDataInstance().setValue(1000, host::linkValue(root));
    doc_->insertObject(quad, root, nullptr);
    host::PolygonObject* mesh = host::toPolygonObject(quad);
    ASSERT_TRUE(mesh->resizeObject(4, 1));
    // The two low bits of i give x and y, so points 0 to 3 are (0,0), (1,0), (0,1) and (1,1).
    for (int32_t i = 0; i < 4; ++i) mesh->getPointW()[i] = {double(i & 1), double(i >> 1), 0.0};
    // Corners 0, 1, 3, 2 walk round the square rather than across it.
    mesh->getPolygonW()[0] = {0, 1, 3, 2};
    quad->makeTag(host::kTagUvw)->uvws() = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
    file_ = temp_.file("Quad.doc");
    ASSERT_TRUE(host::saveDocument(*doc_, file_));
  }
  void TearDown() override { host::BaseDocument::free(doc_); }

  TempFolder temp_;
  host::BaseDocument* doc_ = nullptr;
  std::string file_;
};

TEST_F(Dump, PrintsTheDocumentWithoutGeometry) {
  const ProcessResult r = runTalvo({"dump", file_}, temp_.path().string());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  const Json j = Json::parse(r.out);
  // The whole output must equal the in-memory conversion without geometry; the checks below pin
  // the parts of it the tests rely on.
  EXPECT_EQ(j, host::documentToJson(*doc_, false));
  EXPECT_EQ(j["format"], "talvo document");
  const Json& quad = j["objects"][0]["children"][0];
  for (const char* key : {"type", "name", "position", "rotation", "scale", "layer", "params", "tags", "pointCount",
                          "polygonCount", "children"})
    EXPECT_TRUE(quad.contains(key)) << key;
  EXPECT_EQ(quad["type"], host::kObjectPolygon);
  EXPECT_EQ(quad["position"], Json::parse("[1.0, 2.0, 3.0]"));
  // The position stays a float in the JSON even where the value is a whole number.
  EXPECT_TRUE(quad["position"][0].is_number_float());
  EXPECT_EQ(quad["params"]["1000"], (Json{{"link", 0}}));
  EXPECT_EQ(quad["pointCount"], 4);
  EXPECT_EQ(quad["polygonCount"], 1);
  EXPECT_EQ(j["objects"][0]["layer"], 0);
  // Three tags: the point and polygon tags the mesh holds and the UVW tag, in the order the
  // geometry test indexes them.
  ASSERT_EQ(quad["tags"].size(), 3u);
  for (const Json& tag : quad["tags"]) {
    EXPECT_TRUE(tag.contains("type") && tag.contains("params")) << tag;
    // Without --geometry no tag may carry its arrays.
    for (const char* array : {"points", "polygons", "uvws", "normals"}) EXPECT_FALSE(tag.contains(array)) << tag;
  }
}

TEST_F(Dump, GeometryAddsTheArrays) {
  const ProcessResult r = runTalvo({"dump", file_, "--geometry"}, temp_.path().string());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Json j = Json::parse(r.out);
  EXPECT_EQ(j, host::documentToJson(*doc_, true));
  const Json& tags = j["objects"][0]["children"][0]["tags"];
  // Points appear in the order set in SetUp, e.g. point 2 is (0, 1, 0).
  EXPECT_EQ(tags[0]["points"], Json::parse("[[0.0, 0.0, 0.0], [1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [1.0, 1.0, 0.0]]"));
  EXPECT_EQ(tags[1]["polygons"], Json::parse("[[0, 1, 3, 2]]"));
  ASSERT_EQ(tags[2]["uvws"].size(), 1u);
  EXPECT_EQ(tags[2]["uvws"][0][2], Json::parse("[1.0, 1.0, 0.0]"));
}

TEST_F(Dump, FilesThatCannotBeLoadedExitNonZero) {
  // Three bytes that open a JSON object and stop, so the load fails as malformed rather than as
  // missing.
  const std::string damaged = writeBytes(temp_.file("Damaged.doc"), {'{', '"', 'f'});
  const std::pair<std::string, const char*> cases[] = {
      {temp_.file("none.doc"), "cannot open"},
      {damaged, "malformed JSON"},
  };
  for (const auto& [file, reason] : cases) {
    const ProcessResult r = runTalvo({"dump", file}, temp_.path().string());
    EXPECT_EQ(r.exitCode, 1) << file;
    EXPECT_TRUE(r.out.empty()) << r.out;
    // The message must begin with the command's prefix and the path, followed by the reason.
    EXPECT_EQ(r.err.rfind("talvo: cannot load " + file + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
  }
}

// A document that does not load stops dump, import --into and export alike: exit status 1,
// the reason with the place it was found, and nothing written.
TEST_F(Dump, DamagedDocumentsStopEveryCommandAndWriteNothing) {
  const std::string example = temp_.file("House.TALVO");
  // A valid import source, so for import --into only the damaged document can fail.
  ASSERT_TRUE(ts::writeSceneFile(talvo::scenegen::makeExampleScene(), example));
  const Json good = host::documentToJson(*doc_, true);
  const std::string text = good.dump();
  auto mutated = [&](auto change) {
    Json j = good;
    change(j);
    return j.dump();
  };
  // An array nested 50,000 deep where a name belongs: far past what any reader may recurse.
  const std::string deep = std::string(50000, '[') + std::string(50000, ']');
  std::string deepName = text;
  // Replaces the quoted name "Root", six characters with its quotes, by the deep nesting.
  deepName.replace(deepName.find("\"Root\""), 6, deep);
  std::string deepSetting = text;
  // The offset 12 is the length of "settings":{, so a new member "5" is inserted as the first
  // setting.
  deepSetting.replace(deepSetting.find("\"settings\":{") + 12, 0, "\"5\":" + deep + ",");

  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"truncated", text.substr(0, text.size() / 2), "malformed JSON at byte"},
      {"not JSON", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "malformed JSON at byte 1"},
      {"another JSON file", "[1, 2, 3]", "not a document file"},
      {"a name of the wrong type", mutated([](Json& j) { j["objects"][0]["name"] = 5; }),
       "objects[0].name: not a string"},
      {"a dangling link", mutated([](Json& j) { j["objects"][0]["children"][0]["params"]["1000"] = {{"link", 7}}; }),
       "objects[0].children[0].params.1000: link to object 7, but the file has 2 objects"},
      {"a layer that is not there", mutated([](Json& j) { j["objects"][0]["layer"] = 2147483647; }),
       "objects[0].layer: layer 2147483647, but the file has 1 layers"},
      {"an absurd point count",
       mutated([](Json& j) { j["objects"][0]["children"][0]["pointCount"] = 2147483647; }),
       "objects[0].children[0].pointCount: 2147483647, but the point tag holds 4 points"},
      {"a count past 32 bits",
       mutated([](Json& j) { j["objects"][0]["children"][0]["polygonCount"] = 1e300; }),
       "objects[0].children[0].polygonCount"},
      {"a corner past the points",
       mutated([](Json& j) { j["objects"][0]["children"][0]["tags"][1]["polygons"][0][3] = -2147483648LL; }),
       "polygon 0 refers to point -2147483648 of 4"},
      {"a huge value where a number belongs",
       mutated([](Json& j) { j["objects"][0]["params"]["1004"] = {{"filename", Json::array({std::string(5000, 'x')})}}; }),
       "objects[0].params.1004: not a value: an object of 1 members"},
      {"a name nested 50,000 deep", deepName, "nested deeper than 1000 levels at byte"},
      {"a setting nested 50,000 deep", deepSetting, "nested deeper than 1000 levels at byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = temp_.file(std::string("case ") + c.what);
    std::filesystem::create_directories(folder);
    const std::string doc = folder + "/Damaged.doc";
    // The bytes go to disk raw, without any JSON processing.
    std::ofstream(doc, std::ios::binary) << c.bytes;
    // The damaged document is read by three commands, each using it in a different role.
    const std::vector<std::vector<std::string>> runs = {
        {"dump", doc, "--geometry"},
        {"import", example, "--into", doc, "--mode", "merge", "-o", folder + "/Out.doc"},
        {"export", doc, folder + "/Out.glb"},
    };
    for (const auto& args : runs) {
      const ProcessResult r = runTalvo(args, folder);
      EXPECT_EQ(r.exitCode, 1) << args[0];
      EXPECT_NE(r.err.find("cannot load " + doc + ": "), std::string::npos) << args[0] << ": " << r.err;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << args[0] << ": " << r.err;
      // Bounds the message length, so no case may echo a huge value such as the 5000-character
      // name or the deep nesting.
      EXPECT_LT(r.err.size(), 1000u) << args[0] << ": the error never prints a whole value";
    }
    // Every command must leave the damaged file byte for byte as written and create no output, not
    // even a partial or temporary one.
    EXPECT_EQ(readWhole(doc), c.bytes) << "the document is left as it was";
    for (const char* out : {"/Out.doc", "/Out.glb", "/Out.glb.part", "/Out.doc.tmp"})
      EXPECT_FALSE(std::filesystem::exists(folder + out)) << out;
  }
}

}  // namespace
