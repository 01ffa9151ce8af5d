// glTF exports through talvo, checked by the Khronos glTF validator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <tiny_gltf.h>

#include <cmath>

#include "../importer/loader_fixture.h"
#include "run_talvo.h"
#include "scenegen/scenegen.h"
#include "support/scene_writer.h"

namespace {

using namespace talvo_test;
namespace fs = std::filesystem;

class Export : public ::testing::Test {
 protected:
  ProcessResult talvo(const std::vector<std::string>& args) { return runTalvo(args, temp_.path().string()); }

  std::string scene(const std::string& kind, const std::string& name, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {kind, temp_.file(name)};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProcessResult r = runProcess(std::string(TALVO_BINARY_DIR) + "/tools/scenegen/scenegen", args,
                                       temp_.path().string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return temp_.file(name);
  }

  // Runs the Khronos validator over the files; its output, one line per file.
  ProcessResult validate(const std::vector<std::string>& files) {
    std::vector<std::string> args = {TALVO_GLTF_VALIDATOR};
    args.insert(args.end(), files.begin(), files.end());
    return runProcess(TALVO_NODE, args, temp_.path().string());
  }

  void expectValid(const std::vector<std::string>& files) {
    const ProcessResult r = validate(files);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const std::string& f : files) EXPECT_NE(r.out.find(f + ": 0 errors"), std::string::npos) << r.out;
  }

  TempFolder temp_;
};

// The example with the factory options, and the scene with every kind of object (lights
// of each kind, cameras in sets, instances of a lamp, textures, a mirrored door), written
// by the import itself and by talvo export of the saved document, as .glb and .gltf.
TEST_F(Export, TheExampleAndEveryKindOfObjectPassTheValidator) {
  const std::string example = scene("example", "House.TALVO");
  const std::string kinds = scene("kinds", "Kinds.TALVO");
  std::vector<std::string> files;
  for (const auto& [file, instances] : {std::pair{example, "none"}, std::pair{kinds, "instances"}}) {
    const std::string stem = fs::path(file).stem().string();
    const std::string doc = temp_.file(stem + ".doc");
    const ProcessResult imported =
        talvo({"import", file, "--mode", "new", "--instances", instances, "-o", temp_.file(stem + ".glb")});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    ASSERT_EQ(talvo({"import", file, "--mode", "new", "--instances", instances, "-o", doc}).exitCode, 0);
    const ProcessResult exported = talvo({"export", doc, temp_.file(stem + ".gltf")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.err, "") << "nothing to warn of";
    files.push_back(temp_.file(stem + ".glb"));
    files.push_back(temp_.file(stem + ".gltf"));
  }
  expectValid(files);
  // The .gltf refers to the textures beside it; the .glb holds them.
  const std::string text = readWhole(temp_.file("Kinds.gltf"));
  EXPECT_NE(text.find("\"uri\": \"tex/brick.png\""), std::string::npos);
  EXPECT_EQ(readWhole(temp_.file("Kinds.glb")).find("tex/brick.png"), std::string::npos);
}

TEST_F(Export, TheBenchmarkBuildingPassesTheValidator) {
  const std::string big = scene("big", "Big.TALVO", {"--polygons", "2000000"});
  const ProcessResult imported = talvo({"import", big, "--mode", "new", "-o", temp_.file("Big.glb")});
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  expectValid({temp_.file("Big.glb")});
}

// A picture on a wall stands upright in glTF: the scene file's v runs up the picture, the
// reader turns it into the host's v, which runs down from the top-left corner as glTF's
// does. A poster of a red upper and a blue lower half, on a square wall: glTF's sampling
// at three quarters of the wall's height finds red, at a quarter blue.
TEST_F(Export, APictureOnAWallStandsUpright) {
  namespace ts = talvo::testsupport;
  ts::SceneDescription d;
  d.info.shaderDataLevel = 2;  // the importer's own materials with their textures
  d.info.sceneBox = {0, 0, 0, 100, 100, 0};
  d.classes = {{1, "Wall"}};
  d.stories = {{0, "Ground", {0, 300}}};
  d.layers = {{"Walls"}};
  d.shaders = {{.name = "Poster"}};
  ts::ShaderInternalRecord internal;
  internal.present = true;
  internal.textureName = "poster.png";
  internal.textureWidth = internal.textureHeight = 1.0;
  d.shaderInternals = {internal};
  d.shaderC4D.resize(1);
  ts::TextureRecord poster;
  poster.name = "poster";
  poster.path = "poster.png";
  poster.data = talvo::scenegen::encodePng(1, 2, {255, 0, 0, 0, 0, 255});  // rows top to bottom
  d.textures = {poster};
  d.elements = {{.name = "Wall"}};
  d.points = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
  d.polygons = {{.shaderIndex = 0, .elementIndex = 0, .pointIndices = {0, 1, 2, 3}}};
  d.uvws = {{.uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}}}};  // v = 1 at the top of the wall
  const std::string file = temp_.file("Poster.TALVO");
  ASSERT_TRUE(ts::writeSceneFile(d, file));
  const ProcessResult r = talvo({"import", file, "--mode", "new", "-o", temp_.file("Poster.glb")});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  tinygltf::Model m;
  tinygltf::TinyGLTF loader;
  std::string err, warn;
  ASSERT_TRUE(loader.LoadBinaryFromFile(&m, &err, &warn, temp_.file("Poster.glb"))) << err;
  ASSERT_EQ(m.meshes.size(), 1u);
  const tinygltf::Primitive& p = m.meshes[0].primitives[0];
  const tinygltf::Material& material = m.materials[size_t(p.material)];
  ASSERT_GE(material.pbrMetallicRoughness.baseColorTexture.index, 0);
  EXPECT_TRUE(material.pbrMetallicRoughness.baseColorTexture.extensions.empty()) << "no tiling";
  const tinygltf::Image& image = m.images[size_t(m.textures[0].source)];
  ASSERT_EQ(image.width, 1);
  ASSERT_EQ(image.height, 2);
  auto floats = [&](int accessor) {
    const tinygltf::Accessor& a = m.accessors[size_t(accessor)];
    const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
    const float* at = reinterpret_cast<const float*>(m.buffers[0].data.data() + v.byteOffset + a.byteOffset);
    return std::vector<float>(at, at + a.count * size_t(tinygltf::GetNumComponentsInType(uint32_t(a.type))));
  };
  const std::vector<float> xyz = floats(p.attributes.at("POSITION"));
  const std::vector<float> uv = floats(p.attributes.at("TEXCOORD_0"));
  // The left edge's bottom and top vertices.
  size_t bottom = 0, top = 0;
  for (size_t i = 0; i < uv.size() / 2; ++i) {
    if (xyz[3 * i] > 0.5f) continue;
    (xyz[3 * i + 1] < 0.5f ? bottom : top) = i;
  }
  auto colourAt = [&](double height) {  // a fraction of the wall's height on its left edge
    const double v = uv[2 * bottom + 1] + (uv[2 * top + 1] - uv[2 * bottom + 1]) * height;
    const size_t row = size_t((v - std::floor(v)) * image.height);
    const unsigned char* pixel = &image.image[row * size_t(image.width) * size_t(image.component)];
    return pixel[0] > pixel[2] ? "red" : "blue";
  };
  EXPECT_STREQ(colourAt(0.75), "red");
  EXPECT_STREQ(colourAt(0.25), "blue");
}

// A document that does not load, a name that is no glTF name and a folder that cannot be
// written to are clear errors, and nothing is written.
TEST_F(Export, FailuresAreClearAndWriteNothing) {
  std::ofstream(temp_.file("Damaged.doc")) << "{\"format\": \"talvo document\", \"version\": 1, \"objects\": [";
  ProcessResult r = talvo({"export", temp_.file("Damaged.doc"), temp_.file("Damaged.glb")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot load"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(temp_.file("Damaged.glb")));

  const std::string example = scene("example", "House.TALVO");
  ASSERT_EQ(talvo({"import", example, "--mode", "new", "-o", temp_.file("House.doc")}).exitCode, 0);
  r = talvo({"export", temp_.file("House.doc"), temp_.file("House.obj")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("no .glb or .gltf file name"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(temp_.file("House.obj")));

  r = talvo({"export", temp_.file("House.doc"), temp_.file("nowhere/House.glb")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
  r = talvo({"import", example, "--mode", "new", "-o", temp_.file("nowhere/House.gltf")});
  EXPECT_EQ(r.exitCode, 1) << "the import succeeded, its output did not";
  EXPECT_FALSE(fs::exists(temp_.file("nowhere")));
}

}  // namespace
