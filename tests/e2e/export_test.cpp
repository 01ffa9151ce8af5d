// glTF exports through talvo, checked by the Khronos glTF validator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../importer/loader_fixture.h"
#include "run_talvo.h"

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
